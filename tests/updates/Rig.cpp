/*
 * Builds updaters over a temporary machine, makes the zips, releases and installed copies they
 * work on, and drives their coroutines to an end. The closures handed over in setup() write into
 * the rig's own members, so a test reads the sleeps, the clock and the relaunched bundles from the
 * rig, and the rig must outlive each updater made from it. An update usually starts with
 * archive(), whose bytes release() puts on the site and describes; the caller then publishes that
 * release and passes the updater's task to finish().
 */
#include "Rig.h"

#include "BundleMaker.h"
#include "MachineFolders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QTest>

Rig::Rig(UpdateSite& site)
    : site(site), places(MachineFolders::places(dir.path())), workspace(places),
      trash(dir.path() + QStringLiteral("/Trash")),
      preferences(dir.path() + QStringLiteral("/preferences.ini"), QSettings::IniFormat)
{
    // The installs' locks in a runtime folder of the test's, not the user's.
    const QString runtime = dir.path() + QStringLiteral("/run");
    MachineFolders::makePrivate(runtime);
    // The variable belongs to the whole process: the rig constructed last decides it, so it is set
    // here, before an updater can be made.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
}

Updater::Setup Rig::setup(const Workspace* other)
{
    Timing timing;
    // Reads the member at each call, so a test that changes the clock also changes the time for
    // updaters already made.
    timing.now = [this] { return clock; };
    // Takes no real time: a sleep of 1500 ms notes 1500 and puts the clock 1500 ms ahead at once.
    // The hook runs after that, so it sees the time of waking.
    timing.sleep = [this](std::chrono::milliseconds duration) -> QCoro::Task<void> {
        sleeps.append(duration);
        clock = clock.addMSecs(duration.count());
        if (duringSleep)
            duringSleep();
        co_return;
    };
    return Updater::Setup{
        .site = {.baseURL = site.base(), .host = site.host(), .keys = UpdateSite::trustedKeys(),
                 .extraCA = SiteProcess::tlsPem(QStringLiteral("ca.pem"))},
        .platform = {other ? *other : workspace, running, trash, zip, seal, registry},
        .own = own,
        .systemMajor = systemMajor,
        .preferences = &preferences,
        .timing = timing,
        .relaunch = [this](const QString& bundle) { relaunched.append(bundle); },
        .startChecking = false,
    };
}

std::unique_ptr<Updater> Rig::updater(bool startChecking)
{
    Updater::Setup s = setup();
    s.startChecking = startChecking;
    return std::make_unique<Updater>(std::move(s));
}

QByteArray Rig::archive(const QString& id, const QString& version, const QString& build,
                        const std::function<void(const QString&)>& hook)
{
    // The folder goes when this function returns, so the zip is handed back as bytes, not as a
    // path.
    QTemporaryDir folder;
    const QString bundle = BundleMaker::make(folder.path(), QStringLiteral("Orvane"), BundleMaker::info(id, version, build));
    QFile run(bundle + QStringLiteral("/Contents/MacOS/run"));
    if (run.open(QIODevice::WriteOnly))
        run.write("#!/bin/sh\n");
    run.close();
    BundleMaker::writeNoise(bundle + QStringLiteral("/Contents/Resources/data"), 256 * 1024, 7);
    // Runs after the bundle is filled, so the hook can replace or remove what was written above.
    if (hook)
        hook(bundle);
    QProcess zipper;
    zipper.setWorkingDirectory(folder.path());
    // Packed from inside the folder so that entry names start at the bundle, not at the temporary
    // path; -y stores symlinks as links instead of the files they point to.
    zipper.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-y"), QStringLiteral("-r"),
                                         QStringLiteral("out.zip"), QStringLiteral(".")});
    zipper.waitForFinished();
    QFile out(folder.path() + QStringLiteral("/out.zip"));
    // An empty array means that no zip could be read, for example because the zip tool didn't
    // start.
    return out.open(QIODevice::ReadOnly) ? out.readAll() : QByteArray();
}

Release Rig::release(const QByteArray& archive, const QString& path, const QString& version, const QString& build)
{
    site.put(path, archive);
    // Size and hash come from the very bytes served, but version, build and identifier are not
    // read from the archive: one built with another identifier still gets a release that names
    // bundleID().
    return Release{.version = version.toStdString(),
                   .build = build.toStdString(),
                   .url = site.url(path).toStdString(),
                   .size = archive.size(),
                   .sha256 = QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex().toStdString(),
                   .bundleID = bundleID().toStdString(),
                   .minMacOS = 14,
                   .notes = "Faster cuts."};
}

QString Rig::installed(const QString& version, const QString& build)
{
    return BundleMaker::make(places.applications, QStringLiteral("Orvane"), BundleMaker::info(bundleID(), version, build));
}

QStringList Rig::workFolders() const
{
    return QDir(places.temp).entryList({QStringLiteral("VarnFenn-*")}, QDir::AllEntries | QDir::Hidden);
}

bool finish(QCoro::Task<void>&& task, int timeoutMs)
{
    // The lambda below takes parameters and captures nothing: parameters live in the coroutine's
    // frame, while captures would die with the closure at the end of the statement.
    const auto done = std::make_shared<bool>(false);
    // Shared state, not references: a task that outlives a failed wait must
    // not write into a finished test.
    [](QCoro::Task<void> running, std::shared_ptr<bool> ended) -> QCoro::Task<void> {
        co_await running;
        *ended = true;
    }(std::move(task), done);
    return QTest::qWaitFor([&] { return *done; }, timeoutMs);
}

bool finish(QCoro::Task<InstallOutcome>&& task, InstallOutcome* outcome, int timeoutMs)
{
    // Empty until the install ends, so one object serves as both the flag and the result.
    const auto ended = std::make_shared<std::optional<InstallOutcome>>();
    [](QCoro::Task<InstallOutcome> running, std::shared_ptr<std::optional<InstallOutcome>> end) -> QCoro::Task<void> {
        *end = co_await running;
    }(std::move(task), ended);
    if (!QTest::qWaitFor([&] { return ended->has_value(); }, timeoutMs))
        return false;
    // After a timeout *outcome keeps what the caller had in it.
    if (outcome)
        *outcome = **ended;
    return true;
}
