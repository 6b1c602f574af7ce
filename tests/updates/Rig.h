#pragma once

#include "FakeAppRegistry.h"
#include "FakeCodeSeal.h"
#include "FakeRunningApps.h"
#include "FakeTrash.h"
#include "FakeWorkspace.h"
#include "FakeZipExpander.h"
#include "UpdateSite.h"

#include "updates/Updater.h"

#include <QSettings>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

// Everything an updater under test works with: the site, fake platform
// objects over real temporary folders, a clock that moves only when the
// updater sleeps, and the preferences in a file of the test's.
class Rig {
public:
    explicit Rig(UpdateSite& site);

    // The setup of an updater on the rig; another workspace may stand in.
    Updater::Setup setup(const Workspace* other = nullptr);
    std::unique_ptr<Updater> updater(bool startChecking = false);

    // The app of the tests.
    static QString name() { return QStringLiteral("Orvane"); }
    static QString bundleID() { return QStringLiteral("com.varnfenn.Orvane"); }
    static QStringList bundleIDs() { return {bundleID(), QStringLiteral("com.orvane.Orvane")}; }

    // A zip of Orvane.app with the given identifier, version and build; the
    // hook may change the bundle before it is packed.
    QByteArray archive(const QString& bundleID, const QString& version, const QString& build,
                       const std::function<void(const QString& bundle)>& hook = {});
    // Puts the archive on the site and returns the release that names it.
    Release release(const QByteArray& archive, const QString& path = QStringLiteral("/releases/Orvane-2.1.zip"),
                    const QString& version = QStringLiteral("2.1"), const QString& build = QStringLiteral("210"));
    // An installed copy in the Applications folder.
    QString installed(const QString& version, const QString& build);

    // Work folders left in the temporary folder.
    QStringList workFolders() const;

    UpdateSite& site;
    QTemporaryDir dir;
    Places places;
    FakeWorkspace workspace;
    FakeRunningApps running;
    FakeTrash trash;
    FakeZipExpander zip;
    FakeCodeSeal seal;
    FakeAppRegistry registry;
    QSettings preferences;
    QDateTime clock = QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC);
    QList<std::chrono::milliseconds> sleeps;
    std::function<void()> duringSleep; // runs at each sleep of the updater
    QStringList relaunched;
    OwnApp own;
    int systemMajor = 26; // the system the updaters are told
};

// Runs a task to its end under a watchdog: a test that hangs fails instead.
bool finish(QCoro::Task<void>&& task, int timeoutMs = 60000);
// The same for an install, whose outcome lands in *outcome when given.
bool finish(QCoro::Task<InstallOutcome>&& task, InstallOutcome* outcome = nullptr, int timeoutMs = 60000);
