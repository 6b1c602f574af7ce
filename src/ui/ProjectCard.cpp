#include "ui/ProjectCard.h"

#include "catalogue/Fenn.h"
#include "catalogue/Projects.h"
#include "ui/Accessibility.h"
#include "ui/CardSurface.h"
#include "ui/FocusFrame.h"
#include "ui/Fonts.h"
#include "ui/Mono.h"
#include "ui/ProjectLinkButton.h"
#include "ui/TextBlock.h"
#include "ui/Theme.h"
#include "ui/ThumbnailView.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cmath>

ProjectCard::ProjectCard(Project project, Fenn& fenn, QWidget* parent)
    : QWidget(parent)
    , m_project(std::move(project))
    , m_fenn(fenn)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Reached by Tab, so the keyboard walks the projects one by one; a click
    // on the card does nothing, so it doesn't take the focus either.
    setFocusPolicy(Qt::TabFocus);
    // It stands on the page and paints the page's colour around its corners.
    setAttribute(Qt::WA_OpaquePaintEvent);
    Accessibility::install();
    setAccessibleName(m_project.name);

    auto* column = new QVBoxLayout(this);
    // The 1-pixel border stays outside every child, so nothing paints over it.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);

    m_thumbnail = new ThumbnailView(m_project.thumb, m_project.missing, this);
    m_thumbnail->setTopCornerRadius(radius - 1);
    column->addWidget(m_thumbnail);

    auto* info = new QVBoxLayout;
    info->setContentsMargins(inset - 1, inset, inset - 1, inset - 1);
    info->setSpacing(5);
    column->addLayout(info);

    m_name = new TextBlock(Fonts::text(nameSize), Theme::text1(), 1, this);
    m_name->setElideMode(Qt::ElideMiddle);
    m_name->setText(m_project.name);
    info->addWidget(m_name);

    m_date = new Mono(dateLine(m_project.modified, m_project.detail), dateSize, Theme::text3(), this);
    info->addWidget(m_date);

    const QList<Varn>& catalogue = m_fenn.catalogue();
    if (!m_project.links.isEmpty()) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 6, 0, 0);
        row->setSpacing(6);
        for (const ProjectLink& link : std::as_const(m_project.links)) {
            const auto varn = Varn::named(catalogue, link.varn);
            if (!varn)
                continue; // only the catalogue's apps open projects
            auto* button = new ProjectLinkButton(varn->id, varn->name, Theme::accent(varn->color), this);
            connect(button, &QAbstractButton::clicked, this, [this, id = varn->id, url = link.url] {
                if (const auto app = Varn::named(m_fenn.catalogue(), id))
                    m_fenn.open(*app, url);
            });
            button->setDestination(link.url);
            row->addWidget(button);
            m_links.append(button);
        }
        row->addStretch(1);
        info->addLayout(row);
    }

    new FocusFrame(radius, this);

    connect(&m_fenn, &Fenn::installedChanged, this, &ProjectCard::refresh);
    refresh();
}

void ProjectCard::refresh()
{
    const Installed& installed = m_fenn.installed();
    for (ProjectLinkButton* button : std::as_const(m_links)) {
        const bool isInstalled = installed.contains(button->varnID());
        const bool usable = isInstalled && !m_project.missing;
        button->setEnabled(usable);
        button->setOpacity(usable ? 1.0 : 0.4);
        // Whether the app is there, whatever the drive: a dimmed button of a
        // missing project still says what it would open.
        button->setToolTip(isInstalled ? QStringLiteral("Open in ") + button->text()
                                       : button->text() + QStringLiteral(" isn't installed"));
    }
    // The badge is a picture; its state is read out with the date.
    QString summary = m_date->text();
    if (m_project.missing)
        summary += QStringLiteral(". Drive not connected");
    setAccessibleDescription(summary);
}

QList<QWidget*> ProjectCard::focusStops() const
{
    QList<QWidget*> stops{const_cast<ProjectCard*>(this)};
    for (ProjectLinkButton* button : m_links) {
        if (button->isEnabled() && button->isVisibleTo(this))
            stops.append(button);
    }
    return stops;
}

void ProjectCard::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        if (!event->isAutoRepeat()) {
            for (ProjectLinkButton* button : std::as_const(m_links)) {
                if (button->isEnabled()) {
                    button->click();
                    break;
                }
            }
        }
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

QString ProjectCard::abbreviatedDate(const QDate& date, const QLocale& locale)
{
    // The locale's long date, without the weekday and with the month's short name.
    QString format = locale.dateFormat(QLocale::LongFormat);
    static const QRegularExpression weekday(QStringLiteral("dddd[,.]?\\s*"));
    format.remove(weekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return locale.toString(date, format.trimmed());
}

QString ProjectCard::dateLine(double modified, const QString& detail, const QLocale& locale)
{
    // Out of range, the conversion to whole milliseconds would be undefined:
    // such a date reads like one that isn't there, the distant past.
    const double shown = Projects::displayable(modified) ? modified : Projects::distantPast;
    const QDate date = QDateTime::fromMSecsSinceEpoch(qint64(shown * 1000)).date();
    QString line = abbreviatedDate(date, locale);
    if (!detail.isEmpty())
        line += QStringLiteral(" \u00B7 ") + detail;
    return line;
}

QSize ProjectCard::sizeHint() const
{
    return {300, heightForWidth(300)};
}

void ProjectCard::paintEvent(QPaintEvent*)
{
    // Every card of a grid has the same surface, and the antialiased hairline
    // was a quarter of a scrolled frame's time: drawn once per size, then
    // copied. Over the page's own colour, so the copy needs no blending and
    // nothing under the card is painted first.
    const double ratio = devicePixelRatioF();
    const QString key = QStringLiteral("vf-project-card-on-page-%1x%2@%3").arg(width()).arg(height()).arg(ratio);
    QPixmap surface;
    if (!QPixmapCache::find(key, &surface)) {
        surface = QPixmap(QSize(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio))));
        surface.setDevicePixelRatio(ratio);
        surface.fill(Theme::bg0());
        QPainter layers(&surface);
        CardSurface::paint(layers, QRectF(rect()), radius, Theme::bg1());
        layers.end();
        QPixmapCache::insert(key, surface);
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, surface);
}
