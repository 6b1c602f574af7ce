#include "ui/FennView.h"

#include "catalogue/Fenn.h"
#include "ui/EmptyState.h"
#include "ui/ProjectGrid.h"
#include "ui/SectionBlock.h"
#include "ui/SlimScrollStyle.h"
#include "ui/Theme.h"
#include "updates/Updater.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

const QString FennView::noNightsText =
    QStringLiteral("No nights yet. Drop a night's folder into Orvane or Kestrum and it shows up here.");
const QString FennView::noEpisodesText =
    QStringLiteral("No episodes yet. Open an episode's folder in Lunavo and it shows up here.");

FennView::FennView(Fenn& fenn, Updater& updater, Setup setup, QWidget* parent)
    : QWidget(parent)
    , m_fenn(fenn)
    , m_updater(updater)
    , m_setup(std::move(setup))
    , m_grid{.minimum = 250, .spacing = 16}
{
    // Its paint covers it whole, so the window under it is never filled first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new HeaderBar(m_updater, m_setup.header, this);
    connect(m_header, &HeaderBar::phoneClicked, this, [this] { setPhone(true); });
    column->addWidget(m_header);

    m_page = new QScrollArea(this);
    m_page->setFrameShape(QFrame::NoFrame);
    m_page->setWidgetResizable(true);
    m_page->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_page->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_page->viewport()->setAutoFillBackground(false);
    auto* scrollStyle = new SlimScrollStyle;
    scrollStyle->setParent(this);
    m_page->verticalScrollBar()->setStyle(scrollStyle);
    column->addWidget(m_page, 1);

    auto* content = new QWidget;
    auto* sections = new QVBoxLayout(content);
    sections->setContentsMargins(sideInset, verticalInset, sideInset, verticalInset);
    sections->setSpacing(sectionSpacing);

    // Apps: the whole row at once, a card per app in catalogue order.
    auto* apps = new QWidget;
    auto* appRow = new QHBoxLayout(apps);
    appRow->setContentsMargins(0, 0, 0, 0);
    appRow->setSpacing(cardSpacing);
    const QList<Varn>& catalogue = m_fenn.catalogue();
    for (qsizetype i = 0; i < catalogue.size(); ++i) {
        auto* card = new AppCard(catalogue[i], int(i) + 1, m_fenn, m_updater, m_setup.card, apps);
        appRow->addWidget(card, 1, Qt::AlignTop);
        m_appCards.append(card);
    }
    m_sections.append(new SectionBlock(QStringLiteral("Apps"), std::nullopt, apps, content));
    m_sections.append(new SectionBlock(QStringLiteral("Nights"), QStringLiteral("Orvane \u00B7 Kestrum"),
                                       projectSection(m_nightsGrid, m_noNights, noNightsText), content));
    m_sections.append(new SectionBlock(QStringLiteral("Podcasts"), QStringLiteral("Lunavo"),
                                       projectSection(m_episodesGrid, m_noEpisodes, noEpisodesText), content));
    for (SectionBlock* section : std::as_const(m_sections))
        sections->addWidget(section);
    sections->addStretch(1);
    m_page->setWidget(content);
    // setWidget turns the content's own fill on: this view has already
    // painted the same colour under it, so that would be a second fill of the
    // whole page at every paint.
    content->setAutoFillBackground(false);

    connect(&m_fenn, &Fenn::nightsChanged, this, &FennView::showNights);
    connect(&m_fenn, &Fenn::episodesChanged, this, &FennView::showEpisodes);
    showNights();
    showEpisodes();
    m_focusOrder = std::make_unique<FocusOrder>(*m_header, m_appCards,
                                                QList<ProjectGrid*>{m_nightsGrid, m_episodesGrid}, *m_page);
}

bool FennView::moveFocus(bool next)
{
    QWidget* current = window()->focusWidget();
    return m_focusOrder->move(current, next);
}

FennView::~FennView()
{
    // The sheet is a window of its own; it goes with the view.
    delete m_sheet;
}

QWidget* FennView::projectSection(ProjectGrid*& grid, EmptyState*& empty, const QString& emptyText)
{
    auto* holder = new QWidget;
    auto* stack = new QVBoxLayout(holder);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    empty = new EmptyState(emptyText, holder);
    grid = new ProjectGrid(m_fenn, m_grid, holder);
    stack->addWidget(empty);
    stack->addWidget(grid);
    return holder;
}

// Until the model's first scan arrives a section shows neither: "No nights
// yet" would be a claim nothing has checked, gone again a moment later.
void FennView::showNights()
{
    const QList<Project>& nights = m_fenn.nights();
    m_nightsGrid->setProjects(nights);
    m_noNights->setVisible(m_fenn.scanned() && nights.isEmpty());
    m_nightsGrid->setVisible(!nights.isEmpty());
}

void FennView::showEpisodes()
{
    const QList<Project>& episodes = m_fenn.episodes();
    m_episodesGrid->setProjects(episodes);
    m_noEpisodes->setVisible(m_fenn.scanned() && episodes.isEmpty());
    m_episodesGrid->setVisible(!episodes.isEmpty());
}

void FennView::setPhone(bool phone)
{
    if (phone == m_phone)
        return;
    m_phone = phone;
    if (phone) {
        // A new sheet each time: it starts again from the token file.
        m_sheet = new PhoneAlertsSheet(m_setup.alerts, window());
        connect(m_sheet, &QDialog::finished, this, [this] { setPhone(false); });
        window()->installEventFilter(this);
        placeSheet();
        m_sheet->show();
        m_sheet->raise();
        m_sheet->activateWindow();
    } else {
        if (m_sheet) {
            m_sheet->hide();
            m_sheet->deleteLater();
        }
        m_sheet = nullptr;
        // The token may have changed under the sheet.
        m_header->refresh();
    }
    Q_EMIT phoneChanged(m_phone);
}

void FennView::placeSheet()
{
    if (!m_sheet)
        return;
    // Hangs from the header bar, centred on the window.
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    m_sheet->move(origin.x() + (width() - m_sheet->width()) / 2, origin.y() + HeaderBar::height);
}

void FennView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::bg0());
}

void FennView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (std::exchange(m_shown, true))
        return;
    // Once the window is up, so the sheet has a window to hang from.
    if (m_setup.arguments.contains(QStringLiteral("--phone")))
        QTimer::singleShot(0, this, [this] { setPhone(true); });
}

bool FennView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window() && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placeSheet();
    return QWidget::eventFilter(watched, event);
}
