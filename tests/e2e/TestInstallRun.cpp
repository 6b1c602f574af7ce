// "--install=" with the real varnfenn binary against the real local site:
// where a fresh copy goes, an update over a running copy (closed, replaced,
// reopened) and over one that isn't running, the old copy in the Trash,
// nothing downloaded when there is nothing to do, and no work folder left.

#include "FennRelease.h"
#include "ProcessesInside.h"
#include "SampleBundle.h"
#include "World.h"
#include "ZipMaker.h"

#include "platform/BundleInfo.h"

#include "TestMain.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>
#include <QThread>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

using Samples::issued;
using Samples::orvane21;
using Samples::kestrum14;
using Samples::kestrum20;

// The line the report ends its check with when the program itself is current. A version that can't
// be read becomes "?", so with version 1.0 the result is "  Varn Fenn 1.0 → up to date", and
// without one "  Varn Fenn ? → up to date".
QString fennLine()
{
    return u"  Varn Fenn "_s + World::varnFenn().version.value_or(u"?"_s) + u" \u2192 up to date"_s;
}

// Joins the lines as the program prints them, with a newline after the last one too: {"a", "b"}
// becomes "a\nb\n". The tests compare this with the whole output, so an extra, missing or
// reordered line fails them.
QString text(const QStringList& lines)
{
    return lines.join(u'\n') + u'\n';
}

// Gives nullopt both for a bundle that can't be read and for one that states no version, so a
// comparison with optional("2.0") fails in either case instead of dereferencing nothing.
std::optional<QString> versionAt(const QString& bundle)
{
    const auto info = BundleInfo::read(bundle);
    return info ? info->version() : std::nullopt;
}

// Waits for a process to run the executable; its pid, or 0.
qint64 waitForProcess(const QString& executable, int timeoutMs)
{
    // The loop looks before it tests the deadline, so even a timeout of 0 gets one look. The pause
    // keeps the poll from spinning, and the wait can overrun the deadline by about one pause.
    QDeadlineTimer deadline(timeoutMs);
    do {
        const QList<qint64> pids = ProcessesInside::running(executable);
        if (!pids.isEmpty())
            return pids.first();
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return 0;
}

// The items of a bundle as a zip holds them, its own name first.
std::vector<ZipMaker::Item> itemsOf(const QString& bundle)
{
    // Entry names start with the bundle's own folder name, for example "Kestrum.app/Contents/...",
    // so expanding the zip recreates the bundle and doesn't spill its contents.
    const QString top = QFileInfo(bundle).fileName();
    std::vector<ZipMaker::Item> items{{ZipMaker::Item::Folder, top.toStdString() + '/', {}, 0755}};
    // Hidden and System make the walk include dot files and links whose target is gone. Without
    // FollowSymlinks the iterator doesn't descend into linked folders, so a link is packed as a
    // link and what it points to isn't packed twice.
    QDirIterator it(bundle, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const std::string name = (top + u'/' + QDir(bundle).relativeFilePath(info.filePath())).toStdString();
        // Links have to be tested first: isDir() and isExecutable() look through a link at its
        // target, so a link to a folder would otherwise be packed as a plain folder.
        if (info.isSymLink()) {
            items.push_back({ZipMaker::Item::Symlink, name, info.symLinkTarget().toStdString(), 0755});
        } else if (info.isDir()) {
            // Folder names carry a trailing slash, the zip format's way of marking an entry as a
            // folder.
            items.push_back({ZipMaker::Item::Folder, name + '/', {}, 0755});
        } else {
            QFile file(info.filePath());
            if (!file.open(QIODevice::ReadOnly))
                return {};
            const QByteArray bytes = file.readAll();
            // Permissions are reduced to two modes, 0755 for what the current user can execute and
            // 0644 for the rest. The bundle's program has to keep its executable bit through the
            // zip.
            items.push_back({ZipMaker::Item::File, name, bytes.toStdString(), info.isExecutable() ? 0755 : 0644});
        }
    }
    return items;
}

// A way of spoiling Kestrum 2.0's release after the maker made it; false when
// the spoiled release could not be put on the site.
using Tamper = std::function<bool(World&, const QString& bundle)>;

// Kestrum 2.0 sealed with the key, spoiled, packed, on the site and listed.
bool publishTampered(World& world, const QString& keyFile, const Tamper& tamper)
{
    // The order is what makes the case: make, seal, tamper, pack. Because the bundle is spoiled
    // after sealing and before packing, its seal no longer fits, while the list entry describes
    // the spoiled zip and raises no objection to it.
    const QString staging = world.root() + u"/staging/tampered"_s;
    const QString bundle = SampleBundle::make(staging, kestrum20);
    const QString zip = staging + u"/Kestrum-2.0.zip"_s;
    const QString url = world.site().base().toString() + u"/releases/Kestrum-2.0.zip"_s;
    // Short-circuiting keeps the order: the tamper function sees a bundle only once it exists and
    // is sealed, and its own failure stops the release from being published.
    if (bundle.isEmpty() || !FennRelease::seal(bundle, keyFile) || !tamper(world, bundle))
        return false;
    const auto entry = FennRelease::pack(bundle, url, 14, zip);
    return entry && world.site().publish(u"kestrum"_s, zip, *entry) && world.site().writeManifest(issued);
}

// The same release zipped again with hostile items of its own beside the
// bundle, listed with the new zip's size and digest so that only the
// expansion can catch them.
bool publishWithItems(World& world, const std::vector<ZipMaker::Item>& hostile)
{
    // The bundle itself is properly sealed here and stays untouched; only the archive around it is
    // hostile. That keeps the seal from being the reason for a refusal.
    const QString staging = world.root() + u"/staging/hostile"_s;
    const QString bundle = SampleBundle::make(staging, kestrum20);
    const QString zip = staging + u"/Kestrum-2.0.zip"_s;
    const QString url = world.site().base().toString() + u"/releases/Kestrum-2.0.zip"_s;
    if (bundle.isEmpty() || !FennRelease::seal(bundle, UpdateSite::primaryKey()))
        return false;
    // packed.zip is made just to obtain a list entry with the right URL. The zip that gets
    // published is a second one, written below under the name the URL ends with.
    auto entry = FennRelease::pack(bundle, url, 14, staging + u"/packed.zip"_s);
    // The hostile items go in ahead of the bundle's own, and in the order given. The symlink case
    // depends on it, since its link must come before the file that is written through it.
    std::vector<ZipMaker::Item> items = hostile;
    for (ZipMaker::Item& item : itemsOf(bundle))
        items.push_back(std::move(item));
    QFile file(zip);
    if (!entry || !ZipMaker::write(zip, items) || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // These replace the values pack() gave for packed.zip. Left as they were, the download would
    // be refused for its size or digest and the expansion would never be reached.
    entry->insert(u"size"_s, bytes.size());
    entry->insert(u"sha256"_s, QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
    return world.site().publish(u"kestrum"_s, zip, *entry) && world.site().writeManifest(issued);
}

// The items of that name anywhere in the world but the site's own folders.
QStringList itemsNamed(const World& world, const QString& name)
{
    QStringList paths;
    // The name is matched whole, so "out" finds a link called out but not the folder "outside".
    // Hidden and System are there so that dot files and dangling links are found too.
    QDirIterator it(world.root(), {name}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The trailing slashes limit the exception to what lies inside those two folders; a
        // sibling such as "/site-copy" would still be reported.
        if (!path.startsWith(world.root() + u"/site/"_s) && !path.startsWith(world.root() + u"/staging/"_s))
            paths.append(path);
    }
    return paths;
}

// Kestrum `old` installed in the system's Applications, 2.0 on the site with
// its manifest (the site not started yet); the copy's path, empty on failure.
QString kestrumUpdateIn(World& world, const SampleApp& old)
{
    // Any failing step gives an empty path, so callers check for that and print the site's error.
    // The server is left stopped so that a test can still change the site's files before the
    // program sees them.
    const QString target = world.install(old, world.systemApplications());
    if (target.isEmpty() || !world.site().publish(u"kestrum"_s, kestrum20) || !world.site().writeManifest(issued))
        return {};
    return target;
}

} // namespace

// Lets the function type be a test data column, stored by addColumn and read back by QFETCH. The
// macro has to stand at global scope, outside the unnamed namespace above.
Q_DECLARE_METATYPE(std::function<bool(World&)>)

class TestInstallRun : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs these by name: it calls the slot ending in _data to fill the table, then the
    // other once for each row. Renaming one of a pair without the other breaks the link.
    void freshInstall_data();
    void freshInstall();
    void update_data();
    void update();
    void anotherWorldsAppIsLeftAlone();
    void nothingToInstall_data();
    void nothingToInstall();
    void failedInstall();
    void refusesATamperedRelease_data();
    void refusesATamperedRelease();
    void unreachableSite();
};

void TestInstallRun::freshInstall_data()
{
    QTest::addColumn<bool>("systemLocked");
    QTest::addColumn<QString>("folder"); // relative to the world's root

    // The folder starts with a slash because it is appended to the world's root: the first row
    // expects root + "/system/Applications" + "/Kestrum.app".
    QTest::newRow("system Applications writable") << false << u"/system/Applications"_s;
    QTest::newRow("system Applications not writable") << true << u"/home/Applications"_s;
}

void TestInstallRun::freshInstall()
{
    QFETCH(bool, systemLocked);
    QFETCH(QString, folder);

    // The world is local to the function, so each row gets its own folders and site, and a row
    // can't see what an earlier one installed.
    World world;
    QVERIFY(world.isValid());
    QVERIFY2(world.site().publish(u"kestrum"_s, kestrum20), qPrintable(world.site().error()));
    QVERIFY2(world.site().writeManifest(issued), qPrintable(world.site().error()));
    QVERIFY2(world.site().start(), qPrintable(world.site().error()));
    if (systemLocked)
        QVERIFY(world.lockSystemApplications());

    // No "--check": the install target alone makes the check run.
    const VarnFennRun run = world.run({u"--install=kestrum"_s});
    QVERIFY2(run.finished && run.exitStatus == QProcess::NormalExit, run.describe());
    // Apps that the site doesn't offer are still listed, as "not installed → up to date". The
    // report shows the state found by the check, so Kestrum reads "not installed" even though the
    // last line says it was installed.
    QCOMPARE(run.output(), text({u"manifest ok, issued "_s + issued, u"  Orvane not installed \u2192 up to date"_s,
                                 u"  Kestrum not installed \u2192 update 2.0"_s,
                                 u"  Lunavo not installed \u2192 up to date"_s, fennLine(), u"installed Kestrum 2.0"_s}));
    QCOMPARE(run.exitCode, 0);

    const QString target = world.root() + folder + u"/Kestrum.app"_s;
    QCOMPARE(versionAt(target), std::optional<QString>(u"2.0"_s));
    // The folder that should have been passed over: the home one when the system folder is
    // writable, the system one when it is locked. A copy in both places would fail here.
    const QString other = systemLocked ? world.systemApplications() : world.homeApplications();
    QVERIFY(!QFile::exists(other + u"/Kestrum.app"_s));
    // It wasn't running before, so it isn't opened.
    QVERIFY(world.settled());
    // Lists processes under the whole world root and not just the new copy, so an app opened from
    // a temporary place would be noticed as well.
    QCOMPARE(ProcessesInside::list(world.root()).size(), 0);
    QCOMPARE(world.workFolders(), QStringList());
}

void TestInstallRun::update_data()
{
    QTest::addColumn<bool>("running");
    QTest::newRow("copy running, quits after 6 s") << true;
    QTest::newRow("copy not running") << false;
}

void TestInstallRun::update()
{
    QFETCH(bool, running);

    World world;
    QVERIFY(world.isValid());
    // A copy of the shared sample, so the delay doesn't leak into other tests. Both rows set it,
    // but it matters only where the app is launched; the 2.0 release doesn't get it.
    SampleApp old = kestrum14;
    old.quitDelay = 6;
    const QString target = kestrumUpdateIn(world, old);
    QVERIFY2(!target.isEmpty(), qPrintable(world.site().error()));
    QVERIFY2(world.site().start(), qPrintable(world.site().error()));
    // 0 stands for "not launched" and is used only in the row that doesn't run the copy.
    const qint64 oldPid = running ? world.launch(old, target) : 0;
    if (running)
        QVERIFY(oldPid > 0);

    const VarnFennRun run = world.run({u"--check"_s, u"--install=kestrum"_s});
    QVERIFY2(run.finished && run.exitStatus == QProcess::NormalExit, run.describe());
    QCOMPARE(run.output(), text({u"manifest ok, issued "_s + issued, u"  Orvane not installed \u2192 up to date"_s,
                                 u"  Kestrum 1.4 \u2192 update 2.0"_s, u"  Lunavo not installed \u2192 up to date"_s,
                                 fennLine(), u"installed Kestrum 2.0"_s}));
    QCOMPARE(run.exitCode, 0);

    QCOMPARE(versionAt(target), std::optional<QString>(u"2.0"_s));
    // The old copy went to the user's Trash, not away.
    QCOMPARE(versionAt(world.trash() + u"/Kestrum.app"_s), std::optional<QString>(u"1.4"_s));
    QCOMPARE(world.workFolders(), QStringList());

    // Taken from the 2.0 sample because the bundle at the target is now 2.0. The path is inside
    // this world, so the same app running elsewhere isn't counted.
    const QString executable = kestrum20.executableIn(target);
    if (running) {
        // Asked to quit, the old copy took its 6 s before the swap.
        QVERIFY(!ProcessesInside::isRunning(oldPid));
        // A lower bound only: the run includes the check and the download, so it may take longer,
        // but a swap that didn't wait for the old copy could end before 6000 ms.
        QVERIFY2(run.elapsedMs >= 6000, qPrintable(QString::number(run.elapsedMs)));
        // Polled for up to 10 s, because the reopened app may appear only after the program that
        // opened it has exited.
        const qint64 reopened = waitForProcess(executable, 10000);
        QVERIFY2(reopened > 0, "the updated app was not reopened");
        QVERIFY(reopened != oldPid);
        // The reopened app is no child the test launched itself, so it is ended here by its pid
        // and doesn't outlive the test.
        QVERIFY(ProcessesInside::end(reopened));
    } else {
        QVERIFY(world.settled());
        QCOMPARE(ProcessesInside::running(executable), QList<qint64>());
    }
}

// Two worlds at once, as tests run side by side (or beside the demo): the
// same app running in one is not asked to quit, nor opened, by the other's install.
void TestInstallRun::anotherWorldsAppIsLeftAlone()
{
    // Declared first and kept to the end of the function, so that its app is running during the
    // whole install in the second world.
    World other;
    QVERIFY(other.isValid());
    const QString theirs = other.install(kestrum14, other.systemApplications());
    QVERIFY(!theirs.isEmpty());
    const qint64 theirPid = other.launch(kestrum14, theirs);
    QVERIFY(theirPid > 0);

    World world;
    QVERIFY(world.isValid());
    const QString target = kestrumUpdateIn(world, kestrum14);
    QVERIFY2(!target.isEmpty(), qPrintable(world.site().error()));
    QVERIFY2(world.site().start(), qPrintable(world.site().error()));

    const VarnFennRun run = world.run({u"--install=kestrum"_s});
    QVERIFY2(run.finished && run.exitCode == 0, run.describe());
    // Only the last line matters here; the full report for the same situation is compared in
    // update().
    QVERIFY2(run.output().endsWith(u"installed Kestrum 2.0\n"_s), run.describe());
    QCOMPARE(versionAt(target), std::optional<QString>(u"2.0"_s));
    QVERIFY(world.settled());
    // Both halves are needed. The copy in this world wasn't running and must stay closed, even
    // though the same app runs in the other world, and the other world's process must have
    // survived the install.
    QCOMPARE(ProcessesInside::running(kestrum20.executableIn(target)), QList<qint64>());
    QVERIFY(ProcessesInside::isRunning(theirPid));
}

void TestInstallRun::nothingToInstall_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("systemVersion");
    QTest::addColumn<QStringList>("expected");

    // The shared report has Orvane 2.1 installed and offered. Kestrum isn't on this site, so it
    // reads "up to date" although it isn't installed.
    const QStringList report{u"manifest ok, issued "_s + issued, u"  Orvane 2.1 \u2192 up to date"_s,
                             u"  Kestrum not installed \u2192 up to date"_s,
                             u"  Lunavo not installed \u2192 up to date"_s, fennLine()};
    // A known app that is already current still gets the "installed" line, with the version found.
    // The rows below print the report alone: target names are matched by case, and an unknown or
    // empty one isn't an error.
    QTest::newRow("up to date") << u"--install=orvane"_s << QString() << report + QStringList{u"installed Orvane 2.1"_s};
    QTest::newRow("unknown target") << u"--install=paint"_s << QString() << report;
    QTest::newRow("empty target") << u"--install="_s << QString() << report;
    QTest::newRow("target in capitals") << u"--install=Orvane"_s << QString() << report;
    QTest::newRow("varnfenn, current") << u"--install=varnfenn"_s << QString() << report;

    // A system older than the release's minimum: nothing to install, no version.
    QTest::newRow("system too old")
        << u"--install=orvane"_s << u"13"_s
        << QStringList{u"manifest ok, issued "_s + issued, u"  Orvane not installed \u2192 up to date"_s,
                       u"  Kestrum not installed \u2192 up to date"_s, u"  Lunavo not installed \u2192 up to date"_s,
                       fennLine(), u"installed Orvane ?"_s};
}

void TestInstallRun::nothingToInstall()
{
    QFETCH(QString, argument);
    QFETCH(QString, systemVersion);
    QFETCH(QStringList, expected);

    World world;
    QVERIFY(world.isValid());
    // An empty system version means the default system with Orvane 2.1 in place. Otherwise nothing
    // is installed, so the old system is the only reason for finding no update.
    if (systemVersion.isEmpty())
        QVERIFY(!world.install(orvane21, world.systemApplications()).isEmpty());
    else
        world.setSystemVersion(systemVersion);
    QVERIFY2(world.site().publish(u"orvane"_s, orvane21), qPrintable(world.site().error()));
    // The program's own version is published as well, so the site lists Varn Fenn and the row that
    // targets it compares two equal versions.
    QVERIFY2(world.site().publish(u"varnfenn"_s, World::varnFenn()), qPrintable(world.site().error()));
    QVERIFY2(world.site().writeManifest(issued), qPrintable(world.site().error()));
    QVERIFY2(world.site().start(), qPrintable(world.site().error()));

    const VarnFennRun run = world.run({argument});
    QVERIFY2(run.finished && run.exitStatus == QProcess::NormalExit, run.describe());
    QCOMPARE(run.output(), text(expected));
    QCOMPARE(run.exitCode, 0);
    // Counts requests by path prefix: the manifest may be fetched, but no release file.
    QCOMPARE(world.site().requests(u"/releases/"_s), 0);
    QCOMPARE(world.workFolders(), QStringList());
    // The home folder for apps must not even be created, which would be a trace of an install that
    // had no work to do.
    QCOMPARE(QDir(world.homeApplications()).exists(), false);
}

void TestInstallRun::failedInstall()
{
    World world;
    QVERIFY(world.isValid());
    const QString target = kestrumUpdateIn(world, kestrum14);
    QVERIFY2(!target.isEmpty(), qPrintable(world.site().error()));
    // Removed after the manifest was written and before the server starts: the list still offers
    // 2.0, so the program goes ahead and the download itself answers 404.
    QVERIFY(QFile::remove(world.site().path(u"/releases/Kestrum-2.0.zip"_s)));
    QVERIFY2(world.site().start(), qPrintable(world.site().error()));

    const VarnFennRun run = world.run({u"--install=kestrum"_s});
    QVERIFY2(run.finished && run.exitStatus == QProcess::NormalExit, run.describe());
    QCOMPARE(run.output(), text({u"manifest ok, issued "_s + issued, u"  Orvane not installed \u2192 up to date"_s,
                                 u"  Kestrum 1.4 \u2192 update 2.0"_s, u"  Lunavo not installed \u2192 up to date"_s,
                                 fennLine(), u"install failed: The download failed (404)."_s}));
    // A failed install is reported, not an error of the run.
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(versionAt(target), std::optional<QString>(u"1.4"_s));
    QCOMPARE(world.workFolders(), QStringList());
}

// The real program's own checks, with nothing of the tests in between: each
// release below passes the update list's size and digest, and one check of
// the installed program must refuse it.
void TestInstallRun::refusesATamperedRelease_data()
{
    using Publish = std::function<bool(World&)>;
    QTest::addColumn<Publish>("publish");
    QTest::addColumn<QString>("failure");

    // The sentence names the step that refused, so comparing it proves which check caught the
    // release and not merely that one did.
    const QString sealBroken = u"install failed: The download didn't pass codesign. Nothing was changed."_s;
    const QString expansionRefused = u"install failed: The download didn't pass ditto. Nothing was changed."_s;
    const auto evil = [](std::string name) { return ZipMaker::Item{ZipMaker::Item::File, std::move(name), "evil", 0644}; };
    const auto link = [](std::string name, std::string target) {
        return ZipMaker::Item{ZipMaker::Item::Symlink, std::move(name), std::move(target), 0755};
    };

    // One newline appended to the executable is enough to change the sealed bytes. write() must
    // report 1 byte, and the file is closed when the lambda returns, so the change is on disk
    // before the bundle is packed.
    QTest::newRow("bundle changed after sealing") << Publish([](World& w) {
        return publishTampered(w, UpdateSite::primaryKey(), [](World&, const QString& bundle) {
            QFile executable(kestrum20.executableIn(bundle));
            return executable.open(QIODevice::Append) && executable.write("\n") == 1;
        });
    }) << sealBroken;
    // Nothing is altered after sealing, hence the tamper function that just returns true. The seal
    // fits its bundle; the key that made it is the only thing wrong.
    QTest::newRow("sealed by an untrusted key") << Publish([](World& w) {
        const QString key = w.root() + u"/untrusted.key"_s; // TEST-ONLY, made for this test
        return FennRelease::keygen(key) && publishTampered(w, key, [](World&, const QString&) { return true; });
    }) << sealBroken;
    // Captures by value, because the row's function runs after this _data slot has returned and
    // its local helpers are gone.
    QTest::newRow("zip with a .. entry") << Publish([=](World& w) {
        // From the folder being expanded into, "Kestrum.app/.." leads back to that folder and the
        // two further ".." climb two levels above it, where "evil" would land.
        return publishWithItems(w, {evil("Kestrum.app/../../../evil")});
    }) << expansionRefused;
    QTest::newRow("zip with a symlink out") << Publish([=](World& w) {
        const std::string outside = (w.root() + u"/outside"_s).toStdString();
        // The target folder is made first so that the link leads somewhere real. If it didn't
        // exist, writing through the link would fail by itself and the row would prove nothing.
        return QDir().mkpath(w.root() + u"/outside"_s)
            && publishWithItems(w, {link("Kestrum.app/Contents/out", outside), evil("Kestrum.app/Contents/out/evil")});
    }) << expansionRefused;
}

void TestInstallRun::refusesATamperedRelease()
{
    QFETCH(std::function<bool(World&)>, publish);
    QFETCH(QString, failure);

    World world;
    QVERIFY(world.isValid());
    const QString target = world.install(kestrum14, world.systemApplications());
    QVERIFY(!target.isEmpty());
    // Either the site or the release maker may have failed inside the row's function, so both
    // errors are printed.
    QVERIFY2(publish(world), qPrintable(world.site().error() + FennRelease::lastError()));
    QVERIFY2(world.site().start(), qPrintable(world.site().error()));

    const VarnFennRun run = world.run({u"--install=kestrum"_s});
    QVERIFY2(run.finished && run.exitStatus == QProcess::NormalExit, run.describe());
    // The check still offers 2.0 in each row, since the manifest is in order. The refusal comes
    // later, after the download.
    QCOMPARE(run.output(), text({u"manifest ok, issued "_s + issued, u"  Orvane not installed \u2192 up to date"_s,
                                 u"  Kestrum 1.4 \u2192 update 2.0"_s, u"  Lunavo not installed \u2192 up to date"_s,
                                 fennLine(), failure}));
    QCOMPARE(run.exitCode, 0);
    // The old version untouched, nothing of the archive written anywhere, the
    // work folder gone.
    QCOMPARE(versionAt(target), std::optional<QString>(u"1.4"_s));
    // Searches the world and not just the install folder, because a file that escaped would lie
    // outside it. "out" is looked for as well, since the link alone must not be left behind
    // either.
    QCOMPARE(itemsNamed(world, u"evil"_s), QStringList());
    QCOMPARE(itemsNamed(world, u"out"_s), QStringList());
    QCOMPARE(world.workFolders(), QStringList());
}

void TestInstallRun::unreachableSite()
{
    World world;
    QVERIFY(world.isValid());
    QVERIFY(!world.install(kestrum14, world.systemApplications()).isEmpty());

    // The site was never started, so there is no manifest to report on: one line replaces the
    // whole report. The exit code is 1 here, unlike a failed install, which ends with 0.
    const VarnFennRun run = world.run({u"--install=kestrum"_s});
    QVERIFY2(run.finished && run.exitStatus == QProcess::NormalExit, run.describe());
    QCOMPARE(run.output(), u"check: Couldn't reach "_s + UpdateSite::host() + u" to look for updates.\n"_s);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(world.workFolders(), QStringList());
}

VF_TEST_GUILESS_MAIN(TestInstallRun)
#include "TestInstallRun.moc"
