#pragma once

#include "platform/Places.h"
#include "platform/SystemPlatform.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QObject>
#include <QStringList>

#include <memory>

class Fenn;
class FennWindow;
class QSettings;
class UrlEvents;
class Updater;

// The application as a whole, for the window run: registers the typefaces
// before any view exists, owns the window's model and updater for the life of
// the process, refreshes both each time the application becomes active, and
// answers the links it is asked to open.
class VarnFennApp : public QObject {
    Q_OBJECT

public:
    // Needs the QApplication.
    explicit VarnFennApp(QObject* parent = nullptr);
    ~VarnFennApp() override;

    // The one window; made on first use together with the model and the updater.
    FennWindow& window();
    Fenn* fenn() const { return m_fenn.get(); }
    Updater* updater() const { return m_updater.get(); }

    // The first scan of the projects, the updater's first check and its
    // six-hour timer: once the window is up, since the scan's readers and
    // setting up the network would hold up its first frame.
    void beginWork();

    // A link given to the program (on its command line or by a later launch).
    void open(const QString& link);

    // Offers to move the program into an Applications folder when it runs
    // from elsewhere; a yes ends the process and starts the moved copy.
    void offerMove();
    // Registers the copy that runs, URL scheme included, unless the desktop
    // knows it already; on a worker.
    void registerSelf();

    // The folder of the bundle's resources, or of the source tree for a build without one.
    static QString resources();

    // How long after the window is made an activation counts as its launch.
    static constexpr qint64 freshForMs = 2000;

private:
    void becameActive();

    Places m_places;
    SystemPlatform m_platform;
    std::unique_ptr<QSettings> m_preferences;
    std::unique_ptr<Fenn> m_fenn;
    QFuture<bool> m_registering;
    std::unique_ptr<Updater> m_updater;
    std::unique_ptr<UrlEvents> m_links;
    std::unique_ptr<FennWindow> m_window;
    QElapsedTimer m_made;
    bool m_activated = false;
};
