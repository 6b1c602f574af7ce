#include "ui/JobView.h"

#include "ui/Accessibility.h"
#include "ui/Fonts.h"
#include "ui/LinkButton.h"
#include "ui/ProgressLine.h"
#include "ui/Spinner.h"
#include "ui/TextBlock.h"
#include "ui/Theme.h"

#include <QVBoxLayout>

JobView::JobView(const QColor& accent, QWidget* parent)
    : QWidget(parent)
{
    setMinimumHeight(minimumHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    m_progress = new ProgressLine(accent, this);
    m_progress->setObjectName(QStringLiteral("progress"));
    column->addWidget(m_progress);

    m_spinner = new Spinner(Theme::text2(), this);
    m_spinner->setObjectName(QStringLiteral("spinner"));
    column->addWidget(m_spinner, 0, Qt::AlignLeft);

    m_status = new TextBlock(Fonts::text(statusSize), Theme::text2(), 3, this);
    m_status->setObjectName(QStringLiteral("status"));
    // Each step and the failure are read out as they come.
    Accessibility::setRole(m_status, QAccessible::StatusBar);
    column->addWidget(m_status);

    m_tryAgain = new LinkButton(QStringLiteral("Try again"), Fonts::text(statusSize), Theme::text1(), this);
    m_tryAgain->setObjectName(QStringLiteral("tryAgain"));
    column->addWidget(m_tryAgain, 0, Qt::AlignLeft);
    connect(m_tryAgain, &QAbstractButton::clicked, this, &JobView::tryAgainClicked);
    // Top-aligned by a stretch, not by the layout's alignment: an aligned
    // layout is sized by its plain size hint, which gives wrapped text one line.
    column->addStretch(1);
}

void JobView::setJob(const std::optional<double>& fraction, const QString& status, bool failed)
{
    m_progress->setVisible(fraction.has_value());
    if (fraction)
        m_progress->setFraction(*fraction);
    m_spinner->setVisible(!fraction && !failed);
    m_status->setText(status);
    m_status->setColor(failed ? Theme::red() : Theme::text2());
    m_tryAgain->setVisible(failed);
}
