/*
 * Builds the window's labels once, from top to bottom, and afterwards changes only the text of two
 * of them. The constructor sets the colours on the window's palette, from which the child labels
 * take their ink, then fills the layout. showUrl() and showSaving() write into m_url and m_status.
 */
#include "SampleWindow.h"

#include <QFont>
#include <QFontDatabase>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

QLabel* label(const QString& text, int pointSize, bool bold, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

SampleWindow::SampleWindow(const BundleIdentity& identity, QWidget* parent)
    : QWidget(parent), m_identity(identity)
{
    setWindowTitle(identity.name);
    setMinimumSize(480, 320);
    resize(560, 360);

    // Dark ink reads well on all three accent colours.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, identity.accent);
    palette.setColor(QPalette::WindowText, QColor(0x14, 0x14, 0x14));
    setPalette(palette);
    // A plain child widget leaves its background unpainted, so without this the accent would be
    // lost if the window were given a parent.
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 28, 32, 24);
    layout->setSpacing(8);

    const QPixmap icon(identity.iconPath);
    // Without a readable icon no label is added, and the name moves up to the top.
    if (!identity.iconPath.isEmpty() && !icon.isNull()) {
        auto* mark = new QLabel(this);
        mark->setPixmap(icon.scaled(72, 72, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        layout->addWidget(mark);
    }
    layout->addWidget(label(identity.name, 30, true, this));
    const QString build = identity.build.isEmpty() ? QString() : QStringLiteral(" (") + identity.build + QLatin1Char(')');
    // Version 1.2 with build 34 reads "Version 1.2 (34)"; with neither it reads "Version ?".
    layout->addWidget(label(QStringLiteral("Version ") + (identity.version.isEmpty() ? QStringLiteral("?") : identity.version)
                                + build,
                            13, false, this));
    layout->addSpacing(16);
    layout->addWidget(label(QStringLiteral("Opened with"), 11, true, this));
    m_url = label(QString(), 12, false, this);
    // The system's fixed font brings its own size, which takes the place of the 12 points given to
    // label().
    m_url->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(m_url);
    layout->addStretch(1);
    m_status = label(QString(), 12, true, this);
    layout->addWidget(m_status);
    // Must come after m_url is made, since it writes the text for an empty URL into it.
    showUrl(QString());
}

void SampleWindow::showUrl(const QString& url)
{
    m_url->setText(url.isEmpty() ? QStringLiteral("no URL: opened on its own") : url);
}

void SampleWindow::showSaving()
{
    m_status->setText(QStringLiteral("Saving\u2026"));
}
