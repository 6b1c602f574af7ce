/*
 * Lays out the window's title row once, then keeps it in step with the updater by reading its
 * state again rather than being handed it. The connected updater signals lead to refresh(), which
 * asks slot() whether the self-update place holds a job, an offered release or nothing, and renews
 * labels and tooltips. Clicks go the other way: to the updater, to the browser, out as
 * phoneClicked(), or through controlWindow() to the top-level window. The updater is held by
 * reference, so it must outlive the bar.
 */
#include "ui/HeaderBar.h"

#include "alerts/PhoneAlerts.h"
#include "ui/Accessibility.h"
#include "ui/Mono.h"
#include "ui/MonoButton.h"
#include "ui/Pill.h"
#include "ui/ShrinkingTitle.h"
#include "ui/Theme.h"
#include "ui/WindowControls.h"
#include "updates/Updater.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace {

constexpr int iconSize = 24;
constexpr double titleSpacing = 0.6;

} // namespace

HeaderBar::HeaderBar(Updater& updater, Setup setup, QWidget* parent)
    : QWidget(parent)
    , m_updater(updater)
    , m_setup(std::move(setup))
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Accessibility::install();
    setAccessibleName(QStringLiteral("Varn Fenn"));

    auto* row = new QHBoxLayout(this);
    // The window controls are not in this layout; resizeEvent() places them at x = 20, so the
    // leading inset of 84 leaves them 64 pixels before they would meet the icon.
    row->setContentsMargins(leadingInset, 0, trailingInset, 0);
    row->setSpacing(spacing);

    m_icon = new QLabel(this);
    m_icon->setFixedSize(iconSize, iconSize);
    m_icon->setAccessibleName(QStringLiteral("Varn Fenn"));
    // Rendered for the screen's pixel ratio: at a ratio of 2 the 24-pixel icon gets a 48-pixel
    // image and stays sharp.
    m_icon->setPixmap(m_setup.icon.pixmap(QSize(iconSize, iconSize), devicePixelRatioF()));
    row->addWidget(m_icon);

    auto* title = new ShrinkingTitle(QStringLiteral("VARN FENN"), titleSize, titleSpacing, Theme::text1(), 1.0, this);
    title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(title);
    row->addStretch(1);

    m_jobStatus = new Mono(QString(), statusSize, Theme::text2(), this);
    m_jobStatus->setObjectName(QStringLiteral("selfUpdateStatus"));
    // Read out whenever the self-update moves on a step.
    Accessibility::setRole(m_jobStatus, QAccessible::StatusBar);
    // Status and pill both have a place in the row; the layout gives a hidden widget no room, so
    // showing one at a time makes them share a single slot.
    row->addWidget(m_jobStatus);
    m_updatePill = new Pill(QString(), Theme::lime(), Theme::ink(), false, this);
    m_updatePill->setObjectName(QStringLiteral("selfUpdatePill"));
    connect(m_updatePill, &QAbstractButton::clicked, this, &HeaderBar::installSelf);
    row->addWidget(m_updatePill);

    m_check = new MonoButton(QString(), Theme::text2(), buttonInset, this);
    m_check->setObjectName(QStringLiteral("check"));
    // Runs to its end on its own; the updater publishes how it went.
    connect(m_check, &QAbstractButton::clicked, this, [this] { m_updater.check(); });
    row->addWidget(m_check);

    m_phone = new MonoButton(QString(), Theme::text2(), buttonInset, this);
    m_phone->setObjectName(QStringLiteral("phone"));
    m_phone->setToolTip(QStringLiteral("A line on your phone when a long job is done"));
    connect(m_phone, &QAbstractButton::clicked, this, &HeaderBar::phoneClicked);
    row->addWidget(m_phone);

    for (const auto& [title, path] : pages()) {
        auto* link = new MonoButton(title, Theme::text2(), buttonInset, this, PlainButton::Kind::Link);
        QUrl address = m_setup.site;
        // Replaces whatever path the site has and keeps its scheme and host; the lambda below
        // copies the result, so each link holds its own address.
        address.setPath(path);
        link->setToolTip(address.toString());
        link->setAccessibleDescription(address.toString());
        connect(link, &QAbstractButton::clicked, this, [this, address] {
            if (m_setup.browse)
                m_setup.browse(address);
            else
                QDesktopServices::openUrl(address);
        });
        row->addWidget(link);
        m_links.append(link);
    }

    m_controls = new WindowControls(this);
    connect(m_controls, &WindowControls::clicked, this, [this](WindowControls::Button button) {
        controlWindow(int(button));
    });

    connect(&m_updater, &Updater::jobsChanged, this, &HeaderBar::refresh);
    connect(&m_updater, &Updater::manifestChanged, this, &HeaderBar::refresh);
    connect(&m_updater, &Updater::problemChanged, this, &HeaderBar::refresh);
    connect(&m_updater, &Updater::lastCheckChanged, this, &HeaderBar::refresh);
    refresh();
}

QList<QWidget*> HeaderBar::focusStops() const
{
    QList<QWidget*> stops{m_updatePill, m_check, m_phone};
    stops.append(QList<QWidget*>(m_links.cbegin(), m_links.cend()));
    return stops;
}

QList<std::pair<QString, QString>> HeaderBar::pages()
{
    return {
        {QStringLiteral("What's new"), QStringLiteral("/changelog")},
        {QStringLiteral("Help"), QStringLiteral("/install")},
        {QStringLiteral("Account"), QStringLiteral("/account")},
    };
}

HeaderBar::Slot HeaderBar::slot() const
{
    // A job outranks an offer: while both exist, the bar shows the job's progress or failure
    // rather than the pill.
    if (m_updater.jobs().contains(Updater::selfID))
        return Slot::Job;
    if (m_updater.fennUpdate())
        return Slot::Update;
    return Slot::Nothing;
}

QString HeaderBar::checkLabel() const
{
    return m_updater.problem() ? QStringLiteral("Couldn't check") : QStringLiteral("Check for updates");
}

QString HeaderBar::checkToolTip() const
{
    if (const auto& problem = m_updater.problem())
        return *problem;
    if (const auto& last = m_updater.lastCheck())
        return QStringLiteral("Last checked at ") + QLocale().toString(last->toLocalTime().time(), QLocale::ShortFormat);
    return {};
}

QString HeaderBar::phoneLabel() const
{
    return PhoneAlerts::token(m_setup.appSupport) ? QStringLiteral("Phone alerts \u00B7 on")
                                                   : QStringLiteral("Phone alerts");
}

void HeaderBar::refresh()
{
    switch (slot()) {
    case Slot::Job: {
        const Job job = m_updater.jobs().value(Updater::selfID);
        m_jobStatus->setText(job.status);
        m_jobStatus->setColor(job.failed ? Theme::red() : Theme::text2());
        m_jobStatus->setToolTip(job.status);
        m_jobStatus->show();
        m_updatePill->hide();
        break;
    }
    case Slot::Update: {
        // slot() returns Update only when fennUpdate() holds a release, which is what permits the
        // dereference. Version 1.4.0 would read "Varn Fenn 1.4.0 · Update".
        const Release release = *m_updater.fennUpdate();
        m_updatePill->setTitle(QStringLiteral("Varn Fenn ") + QString::fromStdString(release.version)
                               + QStringLiteral(" \u00B7 Update"));
        m_updatePill->setToolTip(QString::fromStdString(release.notes));
        m_updatePill->show();
        m_jobStatus->hide();
        break;
    }
    case Slot::Nothing:
        m_jobStatus->hide();
        m_updatePill->hide();
        break;
    }
    m_check->setLabel(checkLabel());
    m_check->setToolTip(checkToolTip());
    // The constructor connects refresh() to updater signals only, so the label follows a token
    // change at the next of those or at a direct call of refresh().
    m_phone->setLabel(phoneLabel());
}

void HeaderBar::installSelf()
{
    // The release offered at the moment of the click; the install runs on its own.
    m_updater.updateSelf();
}

// The button travels as an int because the header only forward-declares WindowControls and so
// cannot name its nested enum.
void HeaderBar::controlWindow(int button)
{
    QWidget* top = window();
    switch (WindowControls::Button(button)) {
    case WindowControls::Button::Close:
        top->close();
        break;
    case WindowControls::Button::Minimise:
        top->showMinimized();
        break;
    case WindowControls::Button::Zoom:
        top->isMaximized() ? top->showNormal() : top->showMaximized();
        break;
    }
}

void HeaderBar::paintEvent(QPaintEvent*)
{
    // Here height is the class constant 56, which hides QWidget::height(), so the line fills the
    // pixel row at y = 55.
    QPainter painter(this);
    // The hairline lies over the bar's bottom edge.
    painter.fillRect(QRectF(0, height - 1, width(), 1), Theme::line());
}

void HeaderBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Centres the controls vertically: a hint 14 high gives (56 - 14) / 2 = 21 from the top.
    const QSize size = m_controls->sizeHint();
    m_controls->setGeometry(20, (height - size.height()) / 2, size.width(), size.height());
}

void HeaderBar::mousePressEvent(QMouseEvent* event)
{
    // The bar is the window's title bar: dragging it moves the window.
    if (event->button() == Qt::LeftButton && window()->windowHandle()) {
        // Hands the drag to the window system, so the bar tracks no mouse moves itself;
        // windowHandle() is null until the native window exists, hence the check.
        window()->windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void HeaderBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Returning after this matters: QWidget's default double-click handler calls
        // mousePressEvent(), which would start a move as well.
        controlWindow(int(WindowControls::Button::Zoom));
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}
