#pragma once

#include <QIcon>
#include <QUrl>
#include <QWidget>

#include <functional>

class Mono;
class MonoButton;
class Pill;
class QLabel;
class Updater;
class WindowControls;

// The bar along the top of the window: the window's own controls, the icon and
// title, the state of Varn Fenn's own update, the update check, the entry to
// phone alerts and the maker's pages. Dragging it moves the window. Reads the
// updater afresh whenever it announces a change.
class HeaderBar : public QWidget {
    Q_OBJECT

public:
    struct Setup {
        QUrl site;                                // the maker's site; the links are pages of it
        QString appSupport;                       // where the phone-alerts token lives
        QIcon icon;                               // the application's own
        std::function<void(const QUrl&)> browse;  // opens an address in the browser
    };

    static constexpr int height = 56;
    static constexpr int leadingInset = 84;  // kept free for the window's controls
    static constexpr int trailingInset = 22;
    static constexpr int spacing = 12;
    static constexpr int buttonInset = 12;
    static constexpr double titleSize = 25;
    static constexpr double statusSize = 10.5;

    HeaderBar(Updater& updater, Setup setup, QWidget* parent = nullptr);

    // Reads everything it shows again, the phone-alerts token included.
    void refresh();

    // "Check for updates", or "Couldn't check" after a failed check.
    QString checkLabel() const;
    QString checkToolTip() const;
    QString phoneLabel() const;
    // What the self-update slot shows now: Varn Fenn's job, the update pill, or nothing.
    enum class Slot { Nothing, Job, Update };
    Slot slot() const;
    const Mono& jobStatus() const { return *m_jobStatus; }
    const Pill& updatePill() const { return *m_updatePill; }
    MonoButton& checkButton() const { return *m_check; }
    MonoButton& phoneButton() const { return *m_phone; }
    QList<MonoButton*> links() const { return m_links; }
    WindowControls& windowControls() const { return *m_controls; }
    // The controls the keyboard can reach, left to right, shown or not.
    QList<QWidget*> focusStops() const;

    // The site's pages the bar links to, in order: title and path.
    static QList<std::pair<QString, QString>> pages();

Q_SIGNALS:
    void phoneClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void installSelf();
    void controlWindow(int button);

    Updater& m_updater;
    Setup m_setup;
    WindowControls* m_controls;
    QLabel* m_icon;
    Mono* m_jobStatus;
    Pill* m_updatePill;
    MonoButton* m_check;
    MonoButton* m_phone;
    QList<MonoButton*> m_links;
};
