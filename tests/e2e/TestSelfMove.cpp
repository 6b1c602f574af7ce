// The program moving and updating itself, with the real bundle that the build
// sealed and packed: the move offer at a window launch from Downloads, and the
// self-update of "--install=varnfenn" that relaunches the new version in place.

#include "ProcessesInside.h"
#include "World.h"

#include "platform/BundleInfo.h"
#include "platform/FileMoves.h"
#include "platform/linux/SealCodeSeal.h"

#include "TestMain.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

using Samples::issued;

const QString question = u"Move Varn Fenn to Applications?"_s;
const QString dragHint = u"Drag Varn Fenn into Applications in Finder, then open it from there."_s;

QString releaseBundle()
{
    return QStringLiteral(VF_RELEASE_DIR "/Varn Fenn.app");
}

QString executableIn(const QString& bundle)
{
    return bundle + u"/Contents/MacOS/varnfenn"_s;
}

std::optional<QString> versionAt(const QString& bundle)
{
    const auto info = BundleInfo::read(bundle);
    return info ? info->version() : std::nullopt;
}

bool passesSeal(const QString& bundle)
{
    return bool(SealCodeSeal({VF_PUBLIC_KEY}).verify(bundle));
}

QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A copy of the sealed release whose Info.plist names an older version.
bool copyAsOlder(const QString& bundle, const QString& version, const QString& build)
{
    if (!FileMoves::copy(releaseBundle(), bundle))
        return false;
    QFile plist(bundle + u"/Contents/Info.plist"_s);
    if (!plist.open(QIODevice::ReadWrite))
        return false;
    QString xml = QString::fromUtf8(plist.readAll());
    for (const auto& [key, value] : {std::pair{u"CFBundleShortVersionString"_s, version},
                                     std::pair{u"CFBundleVersion"_s, build}}) {
        xml.replace(QRegularExpression(u"(<key>"_s + key + u"</key>\\s*<string>)[^<]*(</string>)"_s),
                    u"\\1"_s + value + u"\\2"_s);
    }
    return plist.resize(0) && plist.write(xml.toUtf8()) > 0;
}

// Waits until a process runs the executable; its pid, or 0.
qint64 waitForProcess(const QString& executable, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    do {
        if (const QList<qint64> pids = ProcessesInside::running(executable); !pids.isEmpty())
            return pids.first();
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return 0;
}

// Waits until the file holds the text n times.
bool waitForText(const QString& path, const QString& text, int times, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    do {
        if (readAll(path).count(text) >= times)
            return true;
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return false;
}

// Whether the program started from the executable still serves its events:
// a later launch hands it a link and ends, and it asks about that link (for
// the n-th time in the log).
bool handsALinkOver(World& world, const QString& executable, const QString& alertLog, int times)
{
    const VarnFennRun later = world.run(executable, {u"varnfenn://update?app=orvane"_s}, 30000);
    return later.finished && later.exitStatus == QProcess::NormalExit && later.exitCode == 0
        && waitForText(alertLog, u"Update Orvane?"_s, times, 20000);
}

// The world of these tests: window runs drawn offscreen, the alerts answered
// and written to a log.
struct MoveWorld : World {
    explicit MoveWorld(const QString& answer)
    {
        setEnvironment(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        setEnvironment(u"VARNFENN_ALERT_ANSWER"_s, answer);
        setEnvironment(u"VARNFENN_ALERT_LOG"_s, alertLog());
        QDir().mkpath(home() + u"/Downloads"_s);
    }
    QString alertLog() const { return root() + u"/alerts.log"_s; }
    QString downloaded() const { return home() + u"/Downloads/Varn Fenn.app"_s; }
    QString trashed() const { return trash() + u"/Varn Fenn.app"_s; }
};

} // namespace

class TestSelfMove : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void moveFromDownloads();
    void notNowAsksAgain();
    void failedCopyKeepsRunning();
    void selfUpdateRelaunchesInPlace();
};

void TestSelfMove::initTestCase()
{
    QVERIFY2(passesSeal(releaseBundle()), "the build's release bundle is missing or unsealed");
}

void TestSelfMove::moveFromDownloads()
{
    MoveWorld world(u"Move to Applications"_s);
    QVERIFY(world.isValid());
    QVERIFY(FileMoves::copy(releaseBundle(), world.downloaded()));
    const QString target = world.systemApplications() + u"/Varn Fenn.app"_s;
    QVERIFY(copyAsOlder(target, u"0.9.0"_s, u"0"_s));

    const VarnFennRun run = world.run(executableIn(world.downloaded()), {}, 30000);
    QVERIFY2(run.finished && run.exitStatus == QProcess::NormalExit && run.exitCode == 0, run.describe());
    QCOMPARE(readAll(world.alertLog()).count(question), 1);

    // The copy from Downloads replaced the older one and runs from there.
    const qint64 moved = waitForProcess(executableIn(target), 10000);
    QVERIFY2(moved > 0, "the moved copy was not started");
    QCOMPARE(versionAt(target), World::varnFenn().version);
    QVERIFY(passesSeal(target));
    QVERIFY(!QFile::exists(world.downloaded()));
    // Both the older copy and the one the user opened are in the Trash.
    const QStringList trash = QDir(world.trash()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(trash.size(), 2);
    QStringList versions;
    for (const QString& entry : trash)
        versions.append(versionAt(world.trash() + u'/' + entry).value_or(u"?"_s));
    versions.sort();
    QCOMPARE(versions, QStringList({u"0.9.0"_s, World::varnFenn().version.value_or(u"?"_s)}));
    QVERIFY(ProcessesInside::end(moved));
}

void TestSelfMove::notNowAsksAgain()
{
    MoveWorld world(u"Not now"_s);
    QVERIFY(world.isValid());
    QVERIFY(FileMoves::copy(releaseBundle(), world.downloaded()));

    for (int launch = 1; launch <= 2; ++launch) {
        const qint64 pid = world.start(executableIn(world.downloaded()));
        QVERIFY(pid > 0);
        QVERIFY2(waitForText(world.alertLog(), question, launch, 20000), "the move was not offered");
        QVERIFY2(handsALinkOver(world, executableIn(world.downloaded()), world.alertLog(), launch),
                 "the program stopped after \"Not now\"");
        QVERIFY(ProcessesInside::isRunning(pid));
        QVERIFY(ProcessesInside::end(pid));
    }
    QVERIFY(passesSeal(world.downloaded()));
    QVERIFY(QDir(world.systemApplications()).isEmpty());
    QVERIFY(!QFile::exists(world.homeApplications()));
    QVERIFY(!QFile::exists(world.trash()) || QDir(world.trash()).isEmpty());
}

void TestSelfMove::failedCopyKeepsRunning()
{
    // Neither Applications folder can take the copy: the system one is
    // read-only and the personal one is a file.
    MoveWorld world(u"Move to Applications"_s);
    QVERIFY(world.isValid());
    QVERIFY(FileMoves::copy(releaseBundle(), world.downloaded()));
    QVERIFY(world.lockSystemApplications());
    QFile blocker(world.homeApplications());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const qint64 pid = world.start(executableIn(world.downloaded()));
    QVERIFY(pid > 0);
    QVERIFY2(waitForText(world.alertLog(), u"Couldn't move Varn Fenn"_s, 1, 20000), qPrintable(readAll(world.alertLog())));
    const QString log = readAll(world.alertLog());
    // The platform's own words come first, then two line breaks and the hint.
    const QString told = log.mid(log.indexOf(u"Couldn't move Varn Fenn\n"_s));
    QVERIFY2(told.contains(u"couldn't be copied"_s) && told.contains(u"\n\n"_s + dragHint), qPrintable(told));
    QVERIFY2(handsALinkOver(world, executableIn(world.downloaded()), world.alertLog(), 1),
             "the program stopped after the failed move");
    QVERIFY(ProcessesInside::isRunning(pid));
    QVERIFY(ProcessesInside::end(pid));
    QVERIFY(passesSeal(world.downloaded()));
    QVERIFY(QDir(world.systemApplications()).isEmpty());
}

void TestSelfMove::selfUpdateRelaunchesInPlace()
{
    MoveWorld world(u"Not now"_s);
    QVERIFY(world.isValid());
    const QString installed = world.systemApplications() + u"/Varn Fenn.app"_s;
    QVERIFY(copyAsOlder(installed, u"0.9.0"_s, u"0"_s));
    QFile entryFile(QStringLiteral(VF_RELEASE_DIR "/varnfenn.json"));
    QVERIFY(entryFile.open(QIODevice::ReadOnly));
    const QJsonObject entry = QJsonDocument::fromJson(entryFile.readAll()).object();
    const QString zip = QStringLiteral(VF_RELEASE_DIR "/") + QUrl(entry.value(u"url"_s).toString()).fileName();
    QVERIFY2(world.site().publish(u"varnfenn"_s, zip, entry), qPrintable(world.site().error()));
    QVERIFY2(world.site().writeManifest(issued), qPrintable(world.site().error()));
    QVERIFY2(world.site().start(), qPrintable(world.site().error()));

    const VarnFennRun run = world.run(executableIn(installed), {u"--install=varnfenn"_s});
    QVERIFY2(run.finished && run.exitStatus == QProcess::NormalExit, run.describe());
    QCOMPARE(run.exitCode, 0);
    const QString version = World::varnFenn().version.value_or(u"?"_s);
    QVERIFY2(run.output().contains(u"  Varn Fenn 0.9.0 \u2192 update "_s + version + u'\n'), run.describe());
    QVERIFY2(run.output().endsWith(u"\nrelaunching\n"_s), run.describe());

    // The new version runs from the same place a second later; the old one is in the Trash.
    const qint64 relaunched = waitForProcess(executableIn(installed), 10000);
    QVERIFY2(relaunched > 0, "the new version was not started");
    QCOMPARE(versionAt(installed), std::optional(version));
    QVERIFY(passesSeal(installed));
    QCOMPARE(versionAt(world.trashed()), std::optional(u"0.9.0"_s));
    QCOMPARE(world.workFolders(), QStringList());
    QVERIFY(ProcessesInside::end(relaunched));
}

VF_TEST_GUILESS_MAIN(TestSelfMove)
#include "TestSelfMove.moc"
