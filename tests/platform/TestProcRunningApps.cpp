#include "platform/linux/ProcRunningApps.h"

#include "BundleMaker.h"

#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Identifiers no other process on the machine can have: only the processes
// these tests start are ever listed, so only they can be signalled.
QString uniqueID()
{
    return QStringLiteral("com.test.trap.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

const QString trapScript = QStringLiteral(
    "#!/bin/sh\n"
    "trap 'exit 0' TERM\n"
    "echo ready\n"
    "while :; do sleep 0.1; done\n");

// An executable at <root>/<relative>, with an Info.plist naming the bundle
// identifier in the folder two levels up (where a bundle's would be).
QString placeApp(const QString& root, const QString& relative, const QString& bundleID, bool script = false)
{
    const QString executable = root + QLatin1Char('/') + relative;
    const QString contents = QFileInfo(QFileInfo(executable).path()).path();
    const QString bundle = QFileInfo(contents).path();
    BundleMaker::make(QFileInfo(bundle).path(), QFileInfo(bundle).fileName().remove(QStringLiteral(".app")),
                      BundleMaker::info(bundleID, QStringLiteral("1.0"), QStringLiteral("1")));
    // BundleMaker adds ".app"; a folder meant to be no bundle gets its plist moved over.
    if (!bundle.endsWith(QStringLiteral(".app"))) {
        QDir().mkpath(contents);
        QFile::rename(bundle + QStringLiteral(".app/Contents/Info.plist"), contents + QStringLiteral("/Info.plist"));
        QDir(bundle + QStringLiteral(".app")).removeRecursively();
    }
    QDir().mkpath(QFileInfo(executable).path());
    if (script) {
        QFile file(executable);
        if (file.open(QIODevice::WriteOnly))
            file.write(trapScript.toUtf8());
    } else {
        QFile::copy(QStringLiteral(TRAP_APP), executable);
    }
    QFile::setPermissions(executable, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                          | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    return executable;
}

std::unique_ptr<QProcess> start(const QString& executable, int quitDelayMs = 0)
{
    auto process = std::make_unique<QProcess>();
    process->start(executable, {QString::number(quitDelayMs)});
    if (!process->waitForStarted(5000) || !process->waitForReadyRead(5000))
        return nullptr;
    return process;
}

// The parent of a process, from /proc; 0 when it has gone.
qint64 parentOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // "pid (name) state ppid …": the name may hold anything but ends at the last ')'.
    return line.mid(line.lastIndexOf(')') + 2).split(' ').value(1).toLongLong();
}

// Ends a process this test started, if the test did not.
void finish(QProcess& process)
{
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace

class TestProcRunningApps : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listsOnlyBundledExecutables_data();
    void listsOnlyBundledExecutables();
    void requestQuitEndsTheApp();
    void swappedWhileRunning_data();
    void swappedWhileRunning();
    void neverSignalsAStranger();
    void onlyAppsWithinTheFolder_data();
    void onlyAppsWithinTheFolder();
};

void TestProcRunningApps::listsOnlyBundledExecutables_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<bool>("script");
    QTest::addColumn<bool>("listed");
    QTest::newRow("in a bundle") << QStringLiteral("Orvane.app/Contents/MacOS/run") << false << true;
    QTest::newRow("script in a bundle") << QStringLiteral("Orvane.app/Contents/MacOS/run") << true << true;
    QTest::newRow("bundle in a folder") << QStringLiteral("Studio/Orvane.app/Contents/MacOS/run") << false << true;
    QTest::newRow("folder without .app") << QStringLiteral("Orvane/Contents/MacOS/run") << false << false;
    QTest::newRow("outside MacOS") << QStringLiteral("Orvane.app/Contents/Resources/run") << false << false;
    QTest::newRow("below MacOS") << QStringLiteral("Orvane.app/Contents/MacOS/bin/run") << false << false;
    QTest::newRow("script outside a bundle") << QStringLiteral("Orvane/Contents/MacOS/run") << true << false;
}

void TestProcRunningApps::listsOnlyBundledExecutables()
{
    QFETCH(QString, executable);
    QFETCH(bool, script);
    QFETCH(bool, listed);
    QTemporaryDir dir;
    const QString id = uniqueID();
    const QString path = placeApp(dir.path(), executable, id, script);
    auto process = start(path);
    QVERIFY(process);

    const ProcRunningApps apps;
    const auto found = apps.running({id, QStringLiteral("com.test.unrelated")});
    if (listed) {
        const QString bundle = QFileInfo(QFileInfo(QFileInfo(path).path()).path()).path();
        const RunningApps::App app{process->processId(), id, bundle};
        QVERIFY(found.contains(app));
        // Besides the app, at most a copy of the script's shell caught between
        // its fork and the exec of a command (the loop's sleep): the app's own,
        // a child of it (or gone by now, as such copies soon are).
        for (const RunningApps::App& other : found) {
            if (other == app)
                continue;
            const qint64 parent = parentOf(other.pid);
            QVERIFY2(script && other.bundleID == id && other.bundlePath == bundle
                         && (parent == process->processId() || parent == 0),
                     qPrintable(QStringLiteral("a stranger listed: %1").arg(other.pid)));
        }
        QVERIFY(apps.running({QStringLiteral("com.test.unrelated")}).isEmpty());
    } else {
        QVERIFY(found.isEmpty());
    }
    QVERIFY(apps.running({}).isEmpty());
    finish(*process);
}

void TestProcRunningApps::requestQuitEndsTheApp()
{
    QTemporaryDir dir;
    const QString id = uniqueID();
    auto process = start(placeApp(dir.path(), QStringLiteral("Kestrum.app/Contents/MacOS/run"), id), 300);
    QVERIFY(process);
    const ProcRunningApps apps;
    const auto found = apps.running({id});
    QCOMPARE(found.size(), 1);

    QVERIFY(apps.requestQuit(found.first()));
    // The app is asked, not forced: it takes its time and leaves on its own terms.
    QVERIFY(!process->waitForFinished(150));
    QVERIFY(process->waitForFinished(5000));
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(process->exitCode(), 0);
    QVERIFY(apps.running({id}).isEmpty());
    QVERIFY(!apps.requestQuit(found.first()));
}

void TestProcRunningApps::swappedWhileRunning_data()
{
    QTest::addColumn<bool>("replacedInPlace");
    // The old bundle renamed away (the swap sends it to the Trash) is found where it went.
    QTest::newRow("moved away") << false;
    // The executable deleted and a new copy put at the same place: the kernel
    // shows " (deleted)" and the new copy names the app.
    QTest::newRow("replaced in place") << true;
}

void TestProcRunningApps::swappedWhileRunning()
{
    QFETCH(bool, replacedInPlace);
    QTemporaryDir dir;
    const QString id = uniqueID();
    const QString executable = placeApp(dir.path(), QStringLiteral("Apps/Lunavo.app/Contents/MacOS/run"), id);
    const QString bundle = dir.filePath(QStringLiteral("Apps/Lunavo.app"));
    auto process = start(executable);
    QVERIFY(process);

    QString expected = bundle;
    if (replacedInPlace) {
        QVERIFY(QDir(bundle).removeRecursively());
        placeApp(dir.path(), QStringLiteral("Apps/Lunavo.app/Contents/MacOS/run"), id);
    } else {
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("Trash/files"))));
        expected = dir.filePath(QStringLiteral("Trash/files/Lunavo.app"));
        QVERIFY(QDir().rename(bundle, expected));
    }
    const auto found = ProcRunningApps().running({id});
    QCOMPARE(found, (QList<RunningApps::App>{{process->processId(), id, expected}}));
    finish(*process);
}

void TestProcRunningApps::neverSignalsAStranger()
{
    QTemporaryDir dir;
    const QString id = uniqueID();
    auto app = start(placeApp(dir.path(), QStringLiteral("Orvane.app/Contents/MacOS/run"), id));
    auto stranger = start(placeApp(dir.path(), QStringLiteral("bin/Contents/MacOS/run"), id));
    QVERIFY(app && stranger);

    // A listing gone stale (the pid now another program's, or the app's
    // identifier no longer the one listed) delivers nothing.
    const ProcRunningApps apps;
    QVERIFY(!apps.requestQuit({stranger->processId(), id, dir.filePath(QStringLiteral("Orvane.app"))}));
    QVERIFY(!apps.requestQuit({app->processId(), QStringLiteral("com.test.other"), dir.filePath(QStringLiteral("Orvane.app"))}));
    QVERIFY(!apps.requestQuit({0, id, {}}));
    QVERIFY(!stranger->waitForFinished(300));
    QCOMPARE(app->state(), QProcess::Running);
    finish(*app);
    finish(*stranger);
}

// A test world's or the demo's runs see only their own apps: the same app
// running in another folder is no running app to them.
void TestProcRunningApps::onlyAppsWithinTheFolder_data()
{
    QTest::addColumn<QString>("within"); // relative to the temporary folder; "-": no folder given
    QTest::addColumn<bool>("listed");
    QTest::newRow("no folder given") << u"-"_s << true;
    QTest::newRow("the world holding it") << u"world"_s << true;
    QTest::newRow("the world, with a slash") << u"world/"_s << true;
    QTest::newRow("the bundle's own folder") << u"world/Applications"_s << true;
    QTest::newRow("a symlink to the world") << u"link"_s << true;
    QTest::newRow("another world") << u"other"_s << false;
    QTest::newRow("a world whose name it starts with") << u"wor"_s << false;
    QTest::newRow("a folder inside the bundle's") << u"world/Applications/Orvane.app/Contents"_s << false;
}

void TestProcRunningApps::onlyAppsWithinTheFolder()
{
    QFETCH(QString, within);
    QFETCH(bool, listed);
    QTemporaryDir dir;
    const QString id = uniqueID();
    const QString path = placeApp(dir.path(), u"world/Applications/Orvane.app/Contents/MacOS/run"_s, id, false);
    QVERIFY(QFile::link(dir.path() + u"/world"_s, dir.path() + u"/link"_s));
    auto process = start(path);
    QVERIFY(process);

    const ProcRunningApps apps(within == u"-"_s ? QString() : dir.path() + u'/' + within);
    QCOMPARE(apps.running({id}).size(), listed ? 1 : 0);
    finish(*process);
}

VF_TEST_GUILESS_MAIN(TestProcRunningApps)
#include "TestProcRunningApps.moc"
