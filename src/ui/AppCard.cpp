#include "ui/AppCard.h"

#include "catalogue/Fenn.h"
#include "platform/Workspace.h"
#include "ui/Accessibility.h"
#include "ui/CardSurface.h"
#include "ui/Fonts.h"
#include "ui/JobView.h"
#include "ui/LinkButton.h"
#include "ui/Mono.h"
#include "ui/Pill.h"
#include "ui/ShrinkingTitle.h"
#include "ui/TextBlock.h"
#include "ui/Theme.h"
#include "updates/Updater.h"

#include <QDesktopServices>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <utility>

AppCard::AppCard(Varn varn, int number, Fenn& fenn, Updater& updater, Setup setup, QWidget* parent)
    : QWidget(parent)
    , m_varn(std::move(varn))
    , m_number(number)
    , m_fenn(fenn)
    , m_updater(updater)
    , m_setup(std::move(setup))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setMinimumHeight(minimumHeight);
    Accessibility::install();
    setAccessibleName(m_varn.name);
    build();

    connect(&m_fenn, &Fenn::installedChanged, this, &AppCard::refresh);
    // The model reloads when the window becomes active again: the Trash may
    // have changed meanwhile, so it is read again then too.
    connect(&m_fenn, &Fenn::installedChanged, this, [this] { seekWayBack(); });
    connect(&m_updater, &Updater::jobsChanged, this, &AppCard::refresh);
    connect(&m_updater, &Updater::manifestChanged, this, &AppCard::refresh);
    connect(&m_seeking, &QFutureWatcher<WayBack>::finished, this, [this] {
        m_wayBack = m_seeking.result().copy;
        // Something changed while the Trash was read: read it again.
        if (std::exchange(m_seekAgain, false)) {
            seekWayBack();
            return;
        }
        Q_EMIT wayBackChanged();
    });
    connect(&m_icon, &QFutureWatcher<QImage>::finished, this, [this] {
        const QImage icon = m_icon.result();
        m_iconView->setPixmap(QPixmap::fromImage(icon));
    });
    refresh();
    // Once the event loop turns: the card is whole, and whoever made it can
    // listen for the answer.
    QMetaObject::invokeMethod(this, [this] { seekWayBack(); }, Qt::QueuedConnection);
}

AppCard::~AppCard()
{
    // The worker may be reading the icon through the workspace, which is only
    // promised to outlive the card; a single small file, so the wait is short.
    m_icon.waitForFinished();
    // The same for the Trash's reading, which uses the platform's Trash and seal.
    m_seeking.waitForFinished();
}

QColor AppCard::accent() const
{
    return Theme::accent(m_varn.color);
}

QString AppCard::numberText(int number)
{
    return QStringLiteral("No. %1").arg(number, 2, 10, QLatin1Char('0'));
}

QString AppCard::installTitle(qint64 bytes)
{
    return QStringLiteral("Install \u00B7 %1 MB").arg(bytes / 1'000'000);
}

void AppCard::build()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(0);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    auto* number = new Mono(numberText(m_number), Mono::defaultSize, Theme::text3(), this);
    number->setObjectName(QStringLiteral("number"));
    top->addWidget(number);
    top->addStretch(1);
    m_version = new Mono(QString(), Mono::defaultSize, Theme::text3(), this);
    m_version->setObjectName(QStringLiteral("version"));
    top->addWidget(m_version);
    column->addLayout(top);

    column->addSpacing(16);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(14);
    m_iconView = new QLabel(this);
    m_iconView->setObjectName(QStringLiteral("icon"));
    m_iconView->setFixedSize(iconSize, iconSize);
    m_iconView->setScaledContents(true);
    m_iconView->setAccessibleName(m_varn.name);
    m_iconView->setAttribute(Qt::WA_TransparentForMouseEvents);
    nameRow->addWidget(m_iconView, 0, Qt::AlignVCenter);
    m_name = new ShrinkingTitle(m_varn.name.toUpper(), 38, 0.5, Theme::text1(), 0.7, this);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setAccessibleName(m_varn.name);
    nameRow->addWidget(m_name, 1, Qt::AlignVCenter);
    column->addLayout(nameRow);

    column->addSpacing(12);
    auto* line = new TextBlock(Fonts::text(13), Theme::ink(), TextBlock::unlimited, this);
    line->setObjectName(QStringLiteral("line"));
    line->setText(m_varn.line);
    line->setBackground(accent(), QMargins(8, 3, 8, 3));
    column->addWidget(line, 0, Qt::AlignLeft);

    m_notes = new TextBlock(Fonts::text(11), Theme::text3(), 3, this);
    m_notes->setObjectName(QStringLiteral("notes"));
    // The notes' own top inset, so that no gap is left when there are none.
    m_notes->setBackground(std::nullopt, QMargins(0, 10, 0, 0));
    column->addWidget(m_notes, 0, Qt::AlignLeft);

    column->addSpacing(20);
    column->addStretch(1);

    m_job = new JobView(accent(), this);
    m_job->setObjectName(QStringLiteral("job"));
    column->addWidget(m_job);
    connect(m_job, &JobView::tryAgainClicked, this, &AppCard::startUpdate);

    m_updateRow = new QWidget(this);
    m_updateRow->setObjectName(QStringLiteral("updateRow"));
    auto* row = new QHBoxLayout(m_updateRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_updatePill = new Pill(QString(), accent(), Theme::ink(), true, m_updateRow);
    m_updatePill->setObjectName(QStringLiteral("update"));
    row->addWidget(m_updatePill, 0, Qt::AlignVCenter);
    auto* openBeside = m_openBeside = new Pill(QStringLiteral("Open"), std::nullopt, Theme::ink(), false, m_updateRow);
    openBeside->setObjectName(QStringLiteral("openBeside"));
    row->addWidget(openBeside, 0, Qt::AlignVCenter);
    column->addWidget(m_updateRow);
    connect(m_updatePill, &QAbstractButton::clicked, this, &AppCard::startUpdate);
    connect(openBeside, &QAbstractButton::clicked, this, &AppCard::open);

    m_tooOld = new Mono(QStringLiteral("Needs macOS %1").arg(m_varn.minMacOS), Mono::defaultSize, Theme::text3(),
                        this);
    m_tooOld->setObjectName(QStringLiteral("tooOld"));
    m_tooOld->setFixedHeight(Pill::capsuleHeight);
    column->addWidget(m_tooOld);

    m_installPill = new Pill(QString(), accent(), Theme::ink(), true, this);
    m_installPill->setObjectName(QStringLiteral("install"));
    column->addWidget(m_installPill);
    connect(m_installPill, &QAbstractButton::clicked, this, &AppCard::startUpdate);

    m_getPill = new Pill(QStringLiteral("Get"), std::nullopt, Theme::ink(), true, this);
    m_getPill->setObjectName(QStringLiteral("get"));
    column->addWidget(m_getPill);
    connect(m_getPill, &QAbstractButton::clicked, this, [this] {
        if (m_setup.browse)
            m_setup.browse(m_setup.site);
        else
            QDesktopServices::openUrl(m_setup.site);
    });

    m_openPill = new Pill(QStringLiteral("Open"), accent(), Theme::ink(), true, this);
    m_openPill->setObjectName(QStringLiteral("open"));
    column->addWidget(m_openPill);
    connect(m_openPill, &QAbstractButton::clicked, this, &AppCard::open);
}

namespace {

AppCard::Action actionFor(Offer::Action offered)
{
    switch (offered) {
    case Offer::Action::Update:
        return AppCard::Action::Update;
    case Offer::Action::Install:
        return AppCard::Action::Install;
    case Offer::Action::Get:
        return AppCard::Action::Get;
    case Offer::Action::NeedsNewerSystem:
        return AppCard::Action::TooOld;
    case Offer::Action::Open:
        break;
    }
    return AppCard::Action::Open;
}

} // namespace

void AppCard::refresh()
{
    const Installed& installed = m_fenn.installed();
    const auto copy = installed.constFind(m_varn.id);
    const bool isInstalled = copy != installed.cend();
    const Offer offer = m_updater.offer(m_varn, m_fenn);
    const auto job = m_updater.jobs().constFind(m_varn.id);
    const bool hasJob = job != m_updater.jobs().cend();

    if (!isInstalled)
        m_version->setText(QStringLiteral("Not installed"));
    else
        m_version->setText(QLatin1Char('v') + copy->version.value_or(QStringLiteral("?")));

    const bool updates = offer.action == Offer::Action::Update;
    const QString notes = updates ? QString::fromStdString(offer.release->notes) : QString();
    m_notes->setText(notes);
    m_notes->setVisible(!notes.isEmpty());

    m_action = hasJob ? Action::Job : actionFor(offer.action);
    if (hasJob)
        m_job->setJob(job->fraction, job->status, job->failed);
    if (updates)
        m_updatePill->setTitle(QStringLiteral("Update to ") + QString::fromStdString(offer.release->version));
    if (offer.action == Offer::Action::Install)
        m_installPill->setTitle(installTitle(offer.release->size));

    m_job->setVisible(m_action == Action::Job);
    m_updateRow->setVisible(m_action == Action::Update);
    m_tooOld->setVisible(m_action == Action::TooOld);
    m_installPill->setVisible(m_action == Action::Install);
    m_getPill->setVisible(m_action == Action::Get);
    m_openPill->setVisible(m_action == Action::Open);

    loadIcon(isInstalled ? std::optional(copy->path) : std::nullopt);
    setAccessibleDescription(accessibleSummary());
    update();
}

QList<QWidget*> AppCard::focusStops() const
{
    return {&m_job->tryAgain(), m_updatePill, m_openBeside, m_installPill, m_getPill, m_openPill};
}

QString AppCard::accessibleSummary() const
{
    QStringList parts{m_version->text(), m_varn.line};
    switch (m_action) {
    case Action::Job:
        parts << m_job->status().text();
        break;
    case Action::TooOld:
        parts << m_tooOld->text();
        break;
    case Action::Update:
        parts << m_updatePill->title() + QStringLiteral(" available");
        break;
    case Action::Install:
    case Action::Get:
    case Action::Open:
        break;
    }
    parts.removeAll(QString());
    // Sentences as they are; a bare label ("v1.4") gets its full stop.
    QString summary;
    for (const QString& part : std::as_const(parts)) {
        if (!summary.isEmpty())
            summary += QLatin1Char(' ');
        summary += part;
        if (!part.endsWith(QLatin1Char('.')) && !part.endsWith(QChar(0x2026)))
            summary += QLatin1Char('.');
    }
    return summary;
}

void AppCard::loadIcon(const std::optional<QString>& location)
{
    // Compared by hand: optional<optional<T>> == optional<T> would take an
    // unloaded icon for a loaded "not installed" one.
    if (m_iconFor.has_value() && *m_iconFor == location)
        return;
    m_iconFor = location;
    const QSize pixels = QSize(iconSize, iconSize) * devicePixelRatioF();
    // Reading a bundle's icon is file work and may decode a large picture, so
    // it runs on a worker. The installed location comes from the model, so the
    // worker asks the workspace nothing but the icon of that bundle, and falls
    // back to our own picture of the app as Varn::icon does.
    m_icon.setFuture(QtConcurrent::run(
        [workspace = &m_setup.workspace, location, fallback = m_setup.resources + QStringLiteral("/apps/") + m_varn.id
                                                               + QStringLiteral(".png"),
         pixels] {
            QImage icon = location ? workspace->icon(*location) : QImage();
            if (icon.isNull())
                icon = QImage(fallback);
            if (icon.isNull())
                return icon;
            return icon.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }));
}

void AppCard::startUpdate()
{
    // Runs on by itself; the click doesn't wait for the install.
    m_updater.update(m_varn, m_fenn);
}

void AppCard::open()
{
    m_fenn.open(m_varn);
}

QSize AppCard::sizeHint() const
{
    return {300, heightForWidth(300)};
}

int AppCard::heightForWidth(int width) const
{
    // Qt's own answer comes from the layout alone and ignores the minimum height.
    return std::max(minimumHeight, QWidget::heightForWidth(width));
}

void AppCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath surface = CardSurface::shape(QRectF(rect()), radius);
    painter.fillPath(surface, m_hover ? Theme::bg2() : Theme::bg1());

    painter.save();
    painter.setClipPath(surface);
    painter.fillRect(QRectF(0, 0, width(), 3), accent());
    painter.restore();

    CardSurface::drawBorder(painter, QRectF(rect()), radius);
}

void AppCard::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    m_hover = true;
    update();
}

void AppCard::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_hover = false;
    update();
}

void AppCard::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        open();
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void AppCard::seekWayBack()
{
    // One reading of the Trash at a time; a change meanwhile reads it again.
    if (m_seeking.isRunning()) {
        m_seekAgain = true;
        return;
    }
    m_seeking.setFuture(m_updater.wayBack(m_varn, m_fenn));
}

std::optional<QString> AppCard::wayBackTitle() const
{
    const auto job = m_updater.jobs().constFind(m_varn.id);
    const bool busy = job != m_updater.jobs().cend() && !job->failed;
    if (!m_wayBack || busy || !m_fenn.installed().contains(m_varn.id))
        return std::nullopt;
    return QStringLiteral("Go back to ") + m_wayBack->version;
}

bool AppCard::showMenu(const QPoint& globalPosition)
{
    const std::optional<QString> title = wayBackTitle();
    if (!title)
        return false;
    if (m_menu)
        m_menu->close();
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(m_varn.name);
    // The window's look, not the platform's default: a card's surface, its
    // text, and the app's own colour under the chosen item.
    QPalette look = menu->palette();
    look.setColor(QPalette::Window, Theme::bg2());
    look.setColor(QPalette::Base, Theme::bg2());
    look.setColor(QPalette::WindowText, Theme::text1());
    look.setColor(QPalette::Text, Theme::text1());
    look.setColor(QPalette::ButtonText, Theme::text1());
    look.setColor(QPalette::Highlight, accent());
    look.setColor(QPalette::HighlightedText, Theme::ink());
    menu->setPalette(look);
    menu->setFont(Fonts::text(13));
    QAction* back = menu->addAction(*title);
    connect(back, &QAction::triggered, this, &AppCard::goBack);
    // Opened from the keyboard, the item is chosen already: Enter takes it.
    menu->setActiveAction(back);
    m_menu = menu;
    menu->popup(globalPosition);
    return true;
}

void AppCard::contextMenuEvent(QContextMenuEvent* event)
{
    // From the keyboard: beside the control that has the focus, else the card's corner.
    QPoint at = event->globalPos();
    if (event->reason() != QContextMenuEvent::Mouse) {
        const QWidget* focused = focusWidget() && isAncestorOf(focusWidget()) ? focusWidget() : this;
        at = focused->mapToGlobal(QPoint(0, focused->height()));
    }
    if (showMenu(at))
        event->accept();
    else
        event->ignore();
}

void AppCard::keyPressEvent(QKeyEvent* event)
{
    // Shift+F10, the other key for a context menu; Qt sends the menu key's
    // as a context menu event of its own.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), QCursor::pos(), event->modifiers());
        contextMenuEvent(&menu);
        if (menu.isAccepted()) {
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void AppCard::goBack()
{
    // Runs on by itself, as an update does; the job shows in the card.
    m_updater.revert(m_varn, m_fenn);
}
