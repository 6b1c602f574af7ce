// "--revert=" with the real varnfenn binary against the real local site, in
// one world that lives through the whole story: no earlier copy to go back
// to, an update, the earlier copy in the Trash failing its seal, the way
// back with the app running, then only a newer copy in the Trash. Each
// Trash record is read with trash-cli's trash-list, a client we did not
// write, as the desktop's restore would read it.

#include "FennRelease.h"
#include "ProcessesInside.h"
#include "SchemaCheck.h"
#include "World.h"

#include "platform/BundleInfo.h"
#include "platform/linux/SealCodeSeal.h"

#include "TestMain.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

using Samples::issued;
using Samples::orvane21;
const SampleApp orvane20{u"Orvane"_s, u"com.varnfenn.Orvane"_s, u"2.0"_s, u"200"_s};

std::optional<QString> versionAt(const QString& bundle)
{
    const auto info = BundleInfo::read(bundle);
    return info ? info->version() : std::nullopt;
}

bool sealed(const QString& bundle)
{
    return SealCodeSeal({VF_PUBLIC_KEY}).verify(bundle).ok();
}

// The Trash as trash-cli lists it ("<date> <time> <original place>" a line),
// run with the world's home: never the real one.
QStringList trashList(const World& world)
{
    QProcess list;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_s, world.home());
    environment.insert(u"XDG_DATA_HOME"_s, world.dataHome());
    list.setProcessEnvironment(environment);
    list.start(u"trash-list"_s, {});
    if (!list.waitForFinished(60000) || list.exitStatus() != QProcess::NormalExit || list.exitCode() != 0)
        return {u"trash-list failed: "_s + QString::fromUtf8(list.readAllStandardError())};
    QStringList places;
    for (const QString& line : QString::fromUtf8(list.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        // Only this world's items: trash-list also reads the Trash folders at
        // the top of each mounted file system.
        const QString place = line.section(u' ', 2);
        if (place.startsWith(world.root()))
            places.append(place);
    }
    return places;
}

// The versions of the bundles in the world's Trash, and how many records it keeps.
QStringList trashedVersions(const World& world)
{
    QStringList versions;
    for (const QString& name : QDir(world.trash()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        versions.append(versionAt(world.trash() + u'/' + name).value_or(u"?"_s));
    versions.sort();
    const int records = int(QDir(world.dataHome() + u"/Trash/info"_s).entryList(QDir::Files | QDir::Hidden).size());
    versions.append(QString::number(records) + u" records"_s);
    return versions;
}

qint64 waitForProcess(const QString& executable, qint64 other, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    do {
        for (const qint64 pid : ProcessesInside::running(executable)) {
            if (pid != other)
                return pid;
        }
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return 0;
}

QString checkLines(const QString& orvane)
{
    return u"manifest ok, issued "_s + issued + u"\n  Orvane "_s + orvane + u"\n  Kestrum not installed \u2192 up to date"_s
        + u"\n  Lunavo not installed \u2192 up to date\n  Varn Fenn "_s + World::varnFenn().version.value_or(u"?"_s)
        + u" \u2192 up to date\n"_s;
}

} // namespace

class TestRevertRun : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void wayBack();
};

void TestRevertRun::initTestCase()
{
    if (QStandardPaths::findExecutable(u"trash-list"_s).isEmpty())
        QFAIL("trash-list (Debian's trash-cli) is missing: scripts/install-deps installs it");
}

void TestRevertRun::wayBack()
{
    World world;
    QVERIFY(world.isValid());
    // Sealed by the maker's tool, as every copy that came from the site is.
    const QString target = world.install(orvane20, world.systemApplications());
    QVERIFY(!target.isEmpty());
    QVERIFY2(FennRelease::seal(target, UpdateSite::primaryKey()), qPrintable(FennRelease::lastError()));
    QVERIFY2(world.site().publish(u"orvane"_s, orvane21), qPrintable(world.site().error()));
    QVERIFY2(world.site().writeManifest(issued), qPrintable(world.site().error()));
    QVERIFY2(world.site().start(), qPrintable(world.site().error()));
    const QString noEarlier = u"revert failed: The Trash holds no earlier version of Orvane to go back to. "
                              u"Nothing was changed.\n"_s;

    // Nothing in the Trash: a sentence, and nothing changed.
    VarnFennRun run = world.run({u"--revert=orvane"_s});
    QVERIFY2(run.finished && run.exitStatus == QProcess::NormalExit, run.describe());
    QCOMPARE(run.output(), checkLines(u"2.0 \u2192 update 2.1"_s) + noEarlier);
    QCOMPARE(versionAt(target), std::optional(u"2.0"_s));
    QCOMPARE(trashedVersions(world), QStringList{u"0 records"_s});

    // The update: 2.0 goes to the Trash, recorded with its own place.
    run = world.run({u"--install=orvane"_s});
    QVERIFY2(run.finished && run.output().endsWith(u"installed Orvane 2.1\n"_s), run.describe());
    QCOMPARE(versionAt(target), std::optional(u"2.1"_s));
    QCOMPARE(trashedVersions(world), QStringList({u"2.0"_s, u"1 records"_s}));
    QCOMPARE(trashList(world), QStringList{target});

    // The earlier copy fails its seal: it stays in the Trash, 2.1 in place.
    const QString tamper = world.trash() + u"/Orvane.app/Contents/extra"_s;
    {
        QFile extra(tamper);
        QVERIFY(extra.open(QIODevice::WriteOnly));
        extra.write("not sealed");
    }
    run = world.run({u"--revert=orvane"_s});
    QVERIFY2(run.finished && run.exitStatus == QProcess::NormalExit, run.describe());
    QCOMPARE(run.output(), checkLines(u"2.1 \u2192 up to date"_s)
                               + u"revert failed: Orvane 2.0 in the Trash doesn't pass its seal, so it wasn't put "
                                 u"back. Nothing was changed.\n"_s);
    QCOMPARE(versionAt(target), std::optional(u"2.1"_s));
    QCOMPARE(trashedVersions(world), QStringList({u"2.0"_s, u"1 records"_s}));
    QCOMPARE(trashList(world), QStringList{target});
    QVERIFY(QFile::remove(tamper));

    // The way back, with 2.1 running: asked to quit, 2.0 put in place and
    // reopened, 2.1 in the Trash under the app's own place, and the record of
    // 2.0 gone from the Trash with it.
    const qint64 running = world.launch(orvane21, target);
    QVERIFY(running > 0);
    run = world.run({u"--revert=orvane"_s});
    QVERIFY2(run.finished && run.exitStatus == QProcess::NormalExit, run.describe());
    QVERIFY2(run.output() == checkLines(u"2.1 \u2192 up to date"_s) + u"reverted Orvane 2.0\n"_s, run.describe());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(versionAt(target), std::optional(u"2.0"_s));
    QVERIFY(sealed(target));
    QCOMPARE(trashedVersions(world), QStringList({u"2.1"_s, u"1 records"_s}));
    QCOMPARE(trashList(world), QStringList{target});
    QVERIFY(!ProcessesInside::isRunning(running));
    const qint64 reopened = waitForProcess(orvane20.executableIn(target), running, 10000);
    QVERIFY2(reopened > 0, "the app that ran was not reopened");
    QVERIFY(ProcessesInside::end(reopened));
    QCOMPARE(world.workFolders(), QStringList());
    QCOMPARE(QDir(world.systemApplications()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{u"Orvane.app"_s});

    // Only a newer copy in the Trash: nothing to go back to, and the check
    // offers 2.1 again. The same answer as one JSON document.
    run = world.run({u"--revert=orvane"_s, u"--json"_s});
    QVERIFY2(run.finished && run.exitStatus == QProcess::NormalExit, run.describe());
    QCOMPARE(schemaErrors(run.out), QString());
    const QJsonObject document = QJsonDocument::fromJson(run.out).object();
    QVERIFY(document[u"install"_s].isNull());
    const QJsonObject revert = document[u"revert"_s].toObject();
    QCOMPARE(revert[u"target"_s].toString(), u"orvane"_s);
    QCOMPARE(revert[u"result"_s].toString(), u"failed"_s);
    QCOMPARE(revert[u"sentence"_s].toString(), noEarlier.sliced(15).chopped(1));
    QCOMPARE(versionAt(target), std::optional(u"2.0"_s));
    QCOMPARE(trashedVersions(world), QStringList({u"2.1"_s, u"1 records"_s}));
    run = world.run({u"--check"_s});
    QCOMPARE(run.output(), checkLines(u"2.0 \u2192 update 2.1"_s));
}

VF_TEST_GUILESS_MAIN(TestRevertRun)
#include "TestRevertRun.moc"
