// The real program killed (SIGKILL) in the middle of an install, at each step
// it can be stopped at: the place always holds a whole, sealed copy, the next
// run of any kind leaves nothing of the dead install behind, the replaced
// copy is in the Trash and never deleted, and the next install succeeds. And
// two processes installing the same app at once. And a download cut by the
// kill is resumed by the next run.

#include "BundleMaker.h"
#include "FennRelease.h"
#include "SampleBundle.h"
#include "SiteClient.h"
#include "World.h"

#include "platform/BundleInfo.h"
#include "platform/linux/SealCodeSeal.h"

#include "TestMain.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

using Samples::issued;
using Samples::kestrum14;
using Samples::kestrum20;

std::optional<QString> versionAt(const QString& bundle)
{
    const auto info = BundleInfo::read(bundle);
    return info ? info->version() : std::nullopt;
}

bool sealed(const QString& bundle)
{
    return SealCodeSeal({VF_PUBLIC_KEY}).verify(bundle).ok();
}

// Kestrum 2.0 with 8 MB that don't compress, so that the download and the
// expansion take many steps, each a place to be stopped at.
bool publishLarge(World& world)
{
    const QString staging = world.root() + u"/staging/large"_s;
    const QString bundle = SampleBundle::make(staging, kestrum20);
    if (bundle.isEmpty() || !BundleMaker::writeNoise(bundle + u"/Contents/Resources/data"_s, 8 * 1024 * 1024, 19))
        return false;
    for (int i = 0; i < 200; ++i) {
        QFile small(bundle + u"/Contents/Resources/part-%1"_s.arg(i));
        if (!small.open(QIODevice::WriteOnly) || small.write(QByteArray(100, char('a' + i % 26))) != 100)
            return false;
    }
    const QString zip = staging + u"/Kestrum-2.0.zip"_s;
    const QString url = world.site().base().toString() + u"/releases/Kestrum-2.0.zip"_s;
    if (!FennRelease::seal(bundle, UpdateSite::primaryKey()))
        return false;
    const auto entry = FennRelease::pack(bundle, url, 14, zip);
    return entry && world.site().publish(u"kestrum"_s, zip, *entry) && world.site().writeManifest(issued);
}

// Kestrum 1.4 installed and unsealed (so no update goes by difference), the
// large 2.0 on offer, the site serving.
bool offerLarge(World& world)
{
    if (!publishLarge(world) || !world.site().start()) {
        qWarning("%s", qPrintable(world.site().error()));
        return false;
    }
    return true;
}

// Waits until the process says it stopped where it was told to; false when
// it ended or said nothing in time.
bool stoppedAt(QProcess& process, const QString& step, QByteArray& said)
{
    const QByteArray line = "varnfenn: stopped at " + step.toUtf8() + '\n';
    QDeadlineTimer deadline(90000);
    while (!said.contains(line)) {
        if (process.state() == QProcess::NotRunning || deadline.hasExpired())
            return false;
        process.waitForReadyRead(200);
        said += process.readAllStandardError();
    }
    return true;
}

// Whatever an install could leave: work folders, staging folders beside the
// app, records of installs.
QStringList leftovers(const World& world)
{
    QStringList found;
    for (const QString& name : world.workFolders())
        found.append(u"tmp/"_s + name);
    for (const QString& name : QDir(world.systemApplications()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (name != u"Kestrum.app"_s)
            found.append(u"Applications/"_s + name);
    }
    const QString records = world.dataHome() + u"/Varn Fenn/Installs"_s;
    for (const QString& name : QDir(records).entryList(QDir::Files | QDir::Hidden))
        found.append(u"records/"_s + name);
    return found;
}

QStringList trashedVersions(const World& world)
{
    QStringList versions;
    for (const QString& name : QDir(world.trash()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        versions.append(versionAt(world.trash() + u'/' + name).value_or(u"?"_s));
    return versions;
}

// What the site was asked for the archive, in order.
QJsonArray archiveRequests(World& world)
{
    SiteClient client;
    const SiteClient::Answer stats = client.get(QUrl(world.site().base().toString() + u"/_admin/stats"_s));
    return QJsonDocument::fromJson(stats.body)
        .object()[u"paths"_s]
        .toObject()[u"/releases/Kestrum-2.0.zip"_s]
        .toObject()[u"requests"_s]
        .toArray();
}

// The most bytes any file in the world's download cache holds.
qint64 cachedBytes(const World& world)
{
    qint64 most = 0;
    QDirIterator files(world.home() + u"/.cache/varnfenn"_s, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        most = std::max(most, files.nextFileInfo().size());
    return most;
}

QProcessEnvironment stopAt(const QString& step)
{
    QProcessEnvironment extra;
    extra.insert(u"VARNFENN_STOP_AT"_s, step);
    return extra;
}

} // namespace

class TestInstallKill : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void killedMidInstall_data();
    void killedMidInstall();
    void twoProcessesAtOnce();
    void nextRunResumesTheDownload();
};

void TestInstallKill::killedMidInstall_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("placed"); // the version in place right after the kill

    QTest::newRow("mid-download") << u"downloading"_s << u"1.4"_s;
    QTest::newRow("after the digest") << u"digested"_s << u"1.4"_s;
    QTest::newRow("mid-expansion") << u"expanding"_s << u"1.4"_s;
    QTest::newRow("at the seal check") << u"verifying"_s << u"1.4"_s;
    QTest::newRow("staged, before the exchange") << u"staged"_s << u"1.4"_s;
    QTest::newRow("just after the exchange") << u"exchanged"_s << u"2.0"_s;
    QTest::newRow("mid-Trash") << u"trashing"_s << u"2.0"_s;
}

void TestInstallKill::killedMidInstall()
{
    QFETCH(QString, step);
    QFETCH(QString, placed);

    World world;
    QVERIFY(world.isValid());
    const QString target = world.install(kestrum14, world.systemApplications());
    QVERIFY(!target.isEmpty());
    QVERIFY(FennRelease::seal(target, UpdateSite::primaryKey()));
    QVERIFY(sealed(target));
    QVERIFY(publishLarge(world));
    QVERIFY2(world.site().start(), qPrintable(world.site().error()));

    auto process = world.begin({u"--install=kestrum"_s}, stopAt(step));
    QVERIFY(process);
    QByteArray said;
    QVERIFY2(stoppedAt(*process, step, said), said.constData());
    process->kill();
    QVERIFY(process->waitForFinished(10000));
    QCOMPARE(process->exitStatus(), QProcess::CrashExit);

    // Killed: a whole copy is in place and passes its seal.
    QCOMPARE(versionAt(target), std::optional(placed));
    QVERIFY(sealed(target));

    // The next run, whatever it is, settles what the dead one left.
    const VarnFennRun list = world.run({u"--list"_s});
    QVERIFY2(list.finished && list.exitCode == 0, list.describe());
    QCOMPARE(leftovers(world), QStringList());
    QCOMPARE(versionAt(target), std::optional(placed));
    QVERIFY(sealed(target));
    // A copy that was replaced is in the Trash, never deleted.
    QCOMPARE(trashedVersions(world), placed == u"2.0"_s ? QStringList{u"1.4"_s} : QStringList());

    // And the next install succeeds.
    const VarnFennRun again = world.run({u"--install=kestrum"_s});
    QVERIFY2(again.finished && again.exitCode == 0, again.describe());
    QVERIFY2(again.output().endsWith(u"installed Kestrum 2.0\n"_s), again.describe());
    QCOMPARE(versionAt(target), std::optional(u"2.0"_s));
    QVERIFY(sealed(target));
    QCOMPARE(leftovers(world), QStringList());
    QCOMPARE(trashedVersions(world), QStringList{u"1.4"_s});
}

// One install holds the app (stopped mid-download); a second process meets
// it, says so, and touches nothing of the first one's; the first then ends well.
void TestInstallKill::twoProcessesAtOnce()
{
    World world;
    const QString target = world.install(kestrum14, world.systemApplications());
    QVERIFY(world.isValid() && !target.isEmpty());
    QVERIFY(offerLarge(world));

    auto first = world.begin({u"--install=kestrum"_s}, stopAt(u"downloading"_s));
    QVERIFY(first);
    QByteArray said;
    QVERIFY2(stoppedAt(*first, u"downloading"_s, said), said.constData());
    const QStringList working = world.workFolders();
    QCOMPARE(working.size(), 1);

    const VarnFennRun second = world.run({u"--install=kestrum"_s});
    QVERIFY2(second.finished && second.exitCode == 0, second.describe());
    QVERIFY2(second.output().endsWith(u"install failed: Kestrum is being installed by another Varn Fenn right now. "
                                      u"Nothing was changed.\n"_s),
             second.describe());
    QCOMPARE(world.workFolders(), working);
    QCOMPARE(versionAt(target), std::optional(u"1.4"_s));

    QCOMPARE(::kill(pid_t(first->processId()), SIGCONT), 0);
    QVERIFY(first->waitForFinished(60000));
    const QString out = QString::fromUtf8(first->readAllStandardOutput());
    QVERIFY2(first->exitCode() == 0 && out.endsWith(u"installed Kestrum 2.0\n"_s), qPrintable(out));
    QCOMPARE(versionAt(target), std::optional(u"2.0"_s));
    QCOMPARE(leftovers(world), QStringList());
    QCOMPARE(trashedVersions(world), QStringList{u"1.4"_s});
}

// Killed a quarter of a megabyte into a paced download (the installed copy
// carries no seal, so the update can't go by difference): the next run asks
// the site only for the rest, and installs.
void TestInstallKill::nextRunResumesTheDownload()
{
    World world;
    const QString target = world.install(kestrum14, world.systemApplications());
    QVERIFY(world.isValid() && !target.isEmpty());
    QVERIFY(offerLarge(world));
    SiteClient admin;
    const QUrl rate(world.site().base().toString() + u"/_admin/rate"_s);
    QCOMPARE(admin.post(rate, R"({"bytesPerSecond": 1000000})").status, 200);

    auto first = world.begin({u"--install=kestrum"_s});
    QVERIFY(first);
    QTRY_VERIFY_WITH_TIMEOUT(cachedBytes(world) > 256 * 1024 || first->state() == QProcess::NotRunning, 60000);
    QCOMPARE(first->state(), QProcess::Running);
    first->kill();
    QVERIFY(first->waitForFinished(10000));
    QCOMPARE(versionAt(target), std::optional(u"1.4"_s));

    QCOMPARE(admin.post(rate, R"({"bytesPerSecond": 0})").status, 200);
    const VarnFennRun again = world.run({u"--install=kestrum"_s});
    QVERIFY2(again.finished && again.exitCode == 0, again.describe());
    QVERIFY2(again.output().endsWith(u"installed Kestrum 2.0\n"_s), again.describe());
    QCOMPARE(versionAt(target), std::optional(u"2.0"_s));

    const QJsonArray asked = archiveRequests(world);
    QCOMPARE(asked.size(), 2);
    QVERIFY(asked.first()[u"range"_s].isNull());
    const QJsonObject resumed = asked.last().toObject();
    const QString range = resumed[u"range"_s].toString();
    QVERIFY2(range.startsWith(u"bytes="_s) && range.mid(6).section(u'-', 0, 0).toLongLong() > 0, qPrintable(range));
    QCOMPARE(resumed[u"status"_s].toInt(), 206);
}

VF_TEST_GUILESS_MAIN(TestInstallKill)
#include "TestInstallKill.moc"
