#pragma once

#include "catalogue/Varn.h"
#include "updates/WayBack.h"

#include <QFutureWatcher>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class Fenn;
class JobView;
class Mono;
class Pill;
class QLabel;
class ShrinkingTitle;
class TextBlock;
class Updater;
class Workspace;

// One app of the family: its number in the row, installed version, icon, name
// and tagline, the notes of an available update, and the one action that fits
// its state. Everything but the pointer's hover is read afresh from the model
// and the updater whenever either announces a change.
class AppCard : public QWidget {
    Q_OBJECT

public:
    // What the card needs besides the models: build settings and the platform, as values.
    struct Setup {
        const Workspace& workspace;                // the installed copy's icon; outlives the card
        QString resources;                         // holds "apps/<id>.png", the fallback icons
        QUrl site;                                 // the maker's site, opened by "Get"
        std::function<void(const QUrl&)> browse;   // opens an address; empty: the default browser
    };

    // The action area's cases, in the order they are tried.
    enum class Action { Job, Update, TooOld, Install, Get, Open };
    Q_ENUM(Action)

    static constexpr int inset = 18;
    static constexpr int minimumHeight = 236;
    static constexpr double radius = 12;
    static constexpr int iconSize = 52;

    AppCard(Varn varn, int number, Fenn& fenn, Updater& updater, Setup setup, QWidget* parent = nullptr);
    ~AppCard() override;

    const Varn& varn() const { return m_varn; }
    Action action() const { return m_action; }
    bool hover() const { return m_hover; }
    QColor accent() const;
    // The controls the keyboard can reach, in reading order, shown or not.
    QList<QWidget*> focusStops() const;
    // What the card tells assistive technology besides its name: the
    // installed version or "Not installed", the tagline, and the state.
    QString accessibleSummary() const;
    // "Go back to 2.0" when the Trash holds an earlier copy of the app that
    // passes its seal and no install of it runs: the context menu's one item.
    std::optional<QString> wayBackTitle() const;
    // The context menu while it is open.
    QMenu* contextMenu() const { return m_menu; }

    // "No. 03": two digits at least.
    static QString numberText(int number);
    // "Install · 149 MB": whole megabytes (10^6 bytes), the rest dropped.
    static QString installTitle(qint64 bytes);

    QSize sizeHint() const override;
    // The content's height at a width, but never under the card's minimum.
    int heightForWidth(int width) const override;

Q_SIGNALS:
    // The Trash was read again for a way back (it may be the same as before).
    void wayBackChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build();
    // Reads the model and the updater afresh and shows what they describe.
    void refresh();
    void loadIcon(const std::optional<QString>& location);
    void startUpdate();
    void open();
    // Asks the updater what the Trash holds to go back to (off the main thread).
    void seekWayBack();
    bool showMenu(const QPoint& globalPosition);
    void goBack();

    Varn m_varn;
    int m_number;
    Fenn& m_fenn;
    Updater& m_updater;
    Setup m_setup;
    bool m_hover = false;
    Action m_action = Action::Get;

    std::optional<std::optional<QString>> m_iconFor; // the location the icon was loaded for
    std::optional<EarlierCopy> m_wayBack;
    QFutureWatcher<WayBack> m_seeking;
    bool m_seekAgain = false;
    QPointer<QMenu> m_menu;
    QFutureWatcher<QImage> m_icon;

    Mono* m_version = nullptr;
    QLabel* m_iconView = nullptr;
    ShrinkingTitle* m_name = nullptr;
    TextBlock* m_notes = nullptr;
    JobView* m_job = nullptr;
    QWidget* m_updateRow = nullptr;
    Pill* m_updatePill = nullptr;
    Mono* m_tooOld = nullptr;
    Pill* m_installPill = nullptr;
    Pill* m_getPill = nullptr;
    Pill* m_openPill = nullptr;
    Pill* m_openBeside = nullptr;
};
