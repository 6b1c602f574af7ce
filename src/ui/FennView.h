#pragma once

#include "ui/AdaptiveColumns.h"
#include "ui/AppCard.h"
#include "ui/FocusOrder.h"
#include "ui/HeaderBar.h"
#include "ui/PhoneAlertsSheet.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

class EmptyState;
class Fenn;
class ProjectGrid;
class QScrollArea;
class SectionBlock;
class Updater;

// The whole content of the window: the header bar over a scrolling page of
// three sections, the family's apps, the nights of Orvane and Kestrum, and the
// podcasts of Lunavo. Keeps no copy of the models: every change they announce
// is drawn from them again. Shows the phone-alerts sheet while `phone` is on.
class FennView : public QWidget {
    Q_OBJECT

public:
    struct Setup {
        AppCard::Setup card;
        HeaderBar::Setup header;
        PhoneAlertsSheet::Setup alerts;
        QStringList arguments; // the process's; "--phone" opens the sheet at first display
    };

    static constexpr int sectionSpacing = 40;
    static constexpr int sideInset = 26;
    static constexpr int verticalInset = 28;
    static constexpr int cardSpacing = 16;

    static const QString noNightsText;
    static const QString noEpisodesText;

    FennView(Fenn& fenn, Updater& updater, Setup setup, QWidget* parent = nullptr);
    ~FennView() override;

    bool phone() const { return m_phone; }
    void setPhone(bool phone);

    const AdaptiveColumns& grid() const { return m_grid; }
    HeaderBar& header() const { return *m_header; }
    QScrollArea& page() const { return *m_page; }
    const QList<SectionBlock*>& sections() const { return m_sections; }
    const QList<AppCard*>& appCards() const { return m_appCards; }
    ProjectGrid& nightsGrid() const { return *m_nightsGrid; }
    ProjectGrid& episodesGrid() const { return *m_episodesGrid; }
    EmptyState& noNights() const { return *m_noNights; }
    EmptyState& noEpisodes() const { return *m_noEpisodes; }
    // The sheet while it is shown.
    PhoneAlertsSheet* sheet() const { return m_sheet; }

    // Moves the keyboard focus one step along the reading order; false when nothing can take it.
    bool moveFocus(bool next);

Q_SIGNALS:
    void phoneChanged(bool phone);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* projectSection(ProjectGrid*& grid, EmptyState*& empty, const QString& emptyText);
    void showNights();
    void showEpisodes();
    void placeSheet();

    Fenn& m_fenn;
    Updater& m_updater;
    Setup m_setup;
    AdaptiveColumns m_grid;
    bool m_phone = false;
    bool m_shown = false;

    HeaderBar* m_header;
    QScrollArea* m_page;
    QList<SectionBlock*> m_sections;
    QList<AppCard*> m_appCards;
    ProjectGrid* m_nightsGrid = nullptr;
    ProjectGrid* m_episodesGrid = nullptr;
    EmptyState* m_noNights = nullptr;
    EmptyState* m_noEpisodes = nullptr;
    QPointer<PhoneAlertsSheet> m_sheet;
    std::unique_ptr<FocusOrder> m_focusOrder;
};
