#pragma once

#include "Samples.h"
#include "UpdateSite.h"
#include "VarnFennRun.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <memory>
#include <vector>

// One user's machine in a temporary folder: a home with its XDG folders, a
// system Applications folder, a temporary folder, and the maker's site. The
// varnfenn binary runs in it with nothing of the real home in reach.
class World {
public:
    World();
    // Ends every process still running from inside the world.
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString root() const { return m_root; }
    QString home() const { return m_root + QStringLiteral("/home"); }
    QString systemApplications() const { return m_root + QStringLiteral("/system/Applications"); }
    QString homeApplications() const { return home() + QStringLiteral("/Applications"); }
    QString dataHome() const { return home() + QStringLiteral("/.local/share"); }
    QString trash() const { return dataHome() + QStringLiteral("/Trash/files"); }
    QString temp() const { return m_root + QStringLiteral("/tmp"); }
    QString runtime() const { return m_root + QStringLiteral("/run"); }
    UpdateSite& site() { return m_site; }

    // The system's compatibility version that varnfenn is told.
    void setSystemVersion(const QString& version) { m_environment.insert(QStringLiteral("VARNFENN_SYSTEM_VERSION"), version); }
    // A variable of the environment the world's programs run with.
    void setEnvironment(const QString& name, const QString& value) { m_environment.insert(name, value); }
    // Makes the system Applications folder read-only.
    bool lockSystemApplications();

    // An installed copy of the app in the folder; its path.
    QString install(const SampleApp& app, const QString& folder);
    // Starts the app's executable in the bundle and waits until it is ready
    // to be asked to quit; its pid, 0 when it didn't start.
    qint64 launch(const SampleApp& app, const QString& bundle);
    // Starts the program without waiting for it; its pid, 0 when it didn't
    // start. It runs as a plain user would, and ends with the world.
    qint64 start(const QString& program, const QStringList& arguments = {});

    // Runs the varnfenn binary with the arguments and waits for its end.
    VarnFennRun run(const QStringList& arguments, int timeoutMs = 120000);
    // The same with another copy of the program.
    VarnFennRun run(const QString& program, const QStringList& arguments, int timeoutMs = 120000);
    // Starts the varnfenn binary, with the variables added to the world's
    // environment, and returns at once; the caller owns the process.
    std::unique_ptr<QProcess> begin(const QStringList& arguments, const QProcessEnvironment& extra = {});
    // The same with standard error on a terminal of the given width (a
    // pseudo-terminal this process reads); its bytes are in err.
    VarnFennRun runOnTerminal(const QStringList& arguments, int columns = 120, int timeoutMs = 120000);

    // Waits until every process the last run left behind has ended, apart
    // from programs inside the world (the apps it opened, a copy of itself):
    // after that, what isn't running won't start. False when one stayed.
    bool settled(int timeoutMs = 30000) const;

    // The install work folders left in the temporary folder.
    QStringList workFolders() const;

    // The varnfenn bundle under test, as a sample app with its identity.
    static SampleApp varnFenn();

private:
    // terminal: the pseudo-terminal's side for the program's standard error, or -1.
    VarnFennRun runWith(const QString& program, const QStringList& arguments, int timeoutMs, int terminal);

    QTemporaryDir m_dir;
    QString m_root;
    QProcessEnvironment m_environment;
    UpdateSite m_site;
    std::vector<std::unique_ptr<QProcess>> m_launched;
    QList<qint64> m_childrenBeforeRun;
};
