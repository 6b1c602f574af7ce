// "--install=" with the real varnfenn binary against the real local site:
// where a fresh copy goes, an update over a running copy (closed, replaced,
// reopened) and over one that isn't running, the old copy in the Trash,
// nothing downloaded when there is nothing to do, and no work folder left.

#include "ProcessesInside.h"
#include "World.h"

#include "platform/BundleInfo.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

const QString issued = u"2026-03-01T09:00:00Z"_s;

const SampleApp orvane21{u"Orvane"_s, u"com.varnfenn.Orvane"_s, u"2.1"_s, u"210"_s};
const SampleApp kestrum14{u"Kestrum"_s, u"com.varnfenn.Kestrum"_s, u"1.4"_s, u"140"_s};
const SampleApp kestrum20{u"Kestrum"_s, u"com.varnfenn.Kestrum"_s, u"2.0"_s, u"200"_s};

QString fennLine()
{
    return u"  Varn Fenn "_s + World::varnFenn().version.value_or(u"?"_s) + u" \u2192 up to date"_s;
}

QString text(const QStringList& lines)
{
    return lines.join(u'\n') + u'\n';
}

std::optional<QString> versionAt(const QString& bundle)
{
    const auto info = BundleInfo::read(bundle);
    return info ? info->version() : std::nullopt;
}

// Waits for a process to run the executable; its pid, or 0.
qint64 waitForProcess(const QString& executable, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    do {
        const QList<qint64> pids = ProcessesInside::running(executable);
        if (!pids.isEmpty())
            return pids.first();
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return 0;
}

} // namespace

class TestInstallRun : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void freshInstall_data();
    void freshInstall();
    void update_data();
    void update();
    void nothingToInstall_data();
    void nothingToInstall();
    void failedInstall();
    void unreachableSite();
};

void TestInstallRun::freshInstall_data()
{
    QTest::addColumn<bool>("systemLocked");
    QTest::addColumn<QString>("folder"); // relative to the world's root

    QTest::newRow("system Applications writable") << false << u"/system/Applications"_s;
    QTest::newRow("system Applications not writable") << true << u"/home/Applications"_s;
}

void TestInstallRun::freshInstall()
{
    QFETCH(bool, systemLocked);
    QFETCH(QString, folder);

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
    QCOMPARE(run.output(), text({u"manifest ok, issued "_s + issued, u"  Orvane not installed \u2192 up to date"_s,
                                 u"  Kestrum not installed \u2192 update 2.0"_s,
                                 u"  Lunavo not installed \u2192 up to date"_s, fennLine(), u"installed Kestrum 2.0"_s}));
    QCOMPARE(run.exitCode, 0);

    const QString target = world.root() + folder + u"/Kestrum.app"_s;
    QCOMPARE(versionAt(target), std::optional<QString>(u"2.0"_s));
    const QString other = systemLocked ? world.systemApplications() : world.homeApplications();
    QVERIFY(!QFile::exists(other + u"/Kestrum.app"_s));
    // It wasn't running before, so it isn't opened.
    QThread::msleep(500);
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
    SampleApp old = kestrum14;
    old.quitDelay = 6;
    const QString target = world.install(old, world.systemApplications());
    QVERIFY(!target.isEmpty());
    QVERIFY2(world.site().publish(u"kestrum"_s, kestrum20), qPrintable(world.site().error()));
    QVERIFY2(world.site().writeManifest(issued), qPrintable(world.site().error()));
    QVERIFY2(world.site().start(), qPrintable(world.site().error()));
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

    const QString executable = kestrum20.executableIn(target);
    if (running) {
        // Asked to quit, the old copy took its 6 s before the swap.
        QVERIFY(!ProcessesInside::isRunning(oldPid));
        QVERIFY2(run.elapsedMs >= 6000, qPrintable(QString::number(run.elapsedMs)));
        const qint64 reopened = waitForProcess(executable, 10000);
        QVERIFY2(reopened > 0, "the updated app was not reopened");
        QVERIFY(reopened != oldPid);
        QVERIFY(ProcessesInside::end(reopened));
    } else {
        QThread::msleep(500);
        QCOMPARE(ProcessesInside::running(executable), QList<qint64>());
    }
}

void TestInstallRun::nothingToInstall_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("systemVersion");
    QTest::addColumn<QStringList>("expected");

    const QStringList report{u"manifest ok, issued "_s + issued, u"  Orvane 2.1 \u2192 up to date"_s,
                             u"  Kestrum not installed \u2192 up to date"_s,
                             u"  Lunavo not installed \u2192 up to date"_s, fennLine()};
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
    if (systemVersion.isEmpty())
        QVERIFY(!world.install(orvane21, world.systemApplications()).isEmpty());
    else
        world.setSystemVersion(systemVersion);
    QVERIFY2(world.site().publish(u"orvane"_s, orvane21), qPrintable(world.site().error()));
    QVERIFY2(world.site().publish(u"varnfenn"_s, World::varnFenn()), qPrintable(world.site().error()));
    QVERIFY2(world.site().writeManifest(issued), qPrintable(world.site().error()));
    QVERIFY2(world.site().start(), qPrintable(world.site().error()));

    const VarnFennRun run = world.run({argument});
    QVERIFY2(run.finished && run.exitStatus == QProcess::NormalExit, run.describe());
    QCOMPARE(run.output(), text(expected));
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(world.site().requests(u"/releases/"_s), 0);
    QCOMPARE(world.workFolders(), QStringList());
    QCOMPARE(QDir(world.homeApplications()).exists(), false);
}

void TestInstallRun::failedInstall()
{
    World world;
    QVERIFY(world.isValid());
    const QString target = world.install(kestrum14, world.systemApplications());
    QVERIFY(!target.isEmpty());
    QVERIFY2(world.site().publish(u"kestrum"_s, kestrum20), qPrintable(world.site().error()));
    QVERIFY2(world.site().writeManifest(issued), qPrintable(world.site().error()));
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

void TestInstallRun::unreachableSite()
{
    World world;
    QVERIFY(world.isValid());
    QVERIFY(!world.install(kestrum14, world.systemApplications()).isEmpty());

    const VarnFennRun run = world.run({u"--install=kestrum"_s});
    QVERIFY2(run.finished && run.exitStatus == QProcess::NormalExit, run.describe());
    QCOMPARE(run.output(), u"check: Couldn't reach "_s + UpdateSite::base().host() + u" to look for updates.\n"_s);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(world.workFolders(), QStringList());
}

QTEST_GUILESS_MAIN(TestInstallRun)
#include "TestInstallRun.moc"
