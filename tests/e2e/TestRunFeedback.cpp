// What the real varnfenn binary tells a person on standard error during an
// install: one progress line redrawn on a terminal and nothing of it in a
// pipe; after a failed install the platform's reason, as one line that names
// the log, or with --verbose the log's own lines, every step included; the
// platform's words behind a failed check in the log.

#include "FennRelease.h"
#include "SampleBundle.h"
#include "World.h"

#include "TestMain.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

using Samples::issued;
using Samples::kestrum14;
using Samples::kestrum20;

// ECMA-48: back to the line's start, erase to its end.
const QByteArray eraseLine = "\r\x1b[K";

QString report(const QString& kestrum, const QString& last)
{
    return u"manifest ok, issued "_s + issued + u"\n  Orvane not installed \u2192 up to date\n  Kestrum "_s + kestrum
        + u" \u2192 update 2.0\n  Lunavo not installed \u2192 up to date\n  Varn Fenn "_s
        + World::varnFenn().version.value_or(u"?"_s) + u" \u2192 up to date\n"_s + last + u'\n';
}

// Kestrum 2.0 sealed with the key, then spoiled by the tamper, packed, listed.
bool publishSpoiled(World& world, const QString& keyFile, const std::function<bool(const QString&)>& tamper)
{
    const QString staging = world.root() + u"/staging/spoiled"_s;
    const QString bundle = SampleBundle::make(staging, kestrum20);
    const QString zip = staging + u"/Kestrum-2.0.zip"_s;
    if (bundle.isEmpty() || !FennRelease::seal(bundle, keyFile) || !tamper(bundle))
        return false;
    const QString url = world.site().base().toString() + u"/releases/Kestrum-2.0.zip"_s;
    const auto entry = FennRelease::pack(bundle, url, 14, zip);
    return entry && world.site().publish(u"kestrum"_s, zip, *entry) && world.site().writeManifest(issued)
        && world.site().start();
}

using Publish = std::function<bool(World&)>;

} // namespace

Q_DECLARE_METATYPE(Publish)

class TestRunFeedback : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void progress_data();
    void progress();
    void sealFailure_data();
    void sealFailure();
    void checkFailure_data();
    void checkFailure();
};

void TestRunFeedback::progress_data()
{
    QTest::addColumn<bool>("terminal");
    QTest::newRow("standard error a terminal") << true;
    QTest::newRow("standard error a pipe") << false;
}

void TestRunFeedback::progress()
{
    QFETCH(bool, terminal);

    World world;
    QVERIFY(world.isValid());
    QVERIFY2(world.site().publish(u"kestrum"_s, kestrum20), qPrintable(world.site().error()));
    QVERIFY2(world.site().writeManifest(issued), qPrintable(world.site().error()));
    QVERIFY2(world.site().start(), qPrintable(world.site().error()));

    const QStringList arguments{u"--install=kestrum"_s};
    const VarnFennRun run = terminal ? world.runOnTerminal(arguments) : world.run(arguments);
    QVERIFY2(run.finished && run.exitStatus == QProcess::NormalExit && run.exitCode == 0, run.describe());
    // Standard output is what it always was.
    QCOMPARE(run.output(), report(u"not installed"_s, u"installed Kestrum 2.0"_s));
    if (!terminal) {
        QCOMPARE(run.err, QByteArray());
        return;
    }

    // One line, redrawn: never a line feed, every drawing starts afresh, and
    // the line is gone at the end.
    QVERIFY2(!run.err.contains('\n'), run.err.constData());
    QVERIFY2(run.err.startsWith(eraseLine), run.err.constData());
    QVERIFY2(run.err.endsWith(eraseLine), run.err.constData());
    const QStringList drawn = QString::fromUtf8(run.err).split(QString::fromLatin1(eraseLine), Qt::SkipEmptyParts);
    QVERIFY2(drawn.contains(u"Checking for updates\u2026"_s), run.err.constData());
    QVERIFY2(drawn.contains(u"Checking the download\u2026"_s), run.err.constData());
    const QRegularExpression download(
        u"^Downloading Kestrum 2\\.0\u2026  (\\d+)%  ([0-9.]+ [KMG]?B) of ([0-9.]+ [KMG]?B)"_s);
    bool whole = false;
    for (const QString& line : drawn) {
        QVERIFY2(!line.contains(u'\r') && line.size() < 120, qPrintable(line));
        const QRegularExpressionMatch match = download.match(line);
        // At its end the download shows all of its bytes.
        whole = whole
            || (match.hasMatch() && match.captured(1) == u"100"_s && match.captured(2) == match.captured(3));
    }
    QVERIFY2(whole, run.err.constData());
}

void TestRunFeedback::sealFailure_data()
{
    QTest::addColumn<Publish>("publish");
    QTest::addColumn<QString>("reason"); // the platform's words
    QTest::addColumn<bool>("verbose");

    const Publish changed = [](World& w) {
        return publishSpoiled(w, UpdateSite::primaryKey(), [](const QString& bundle) {
            QFile executable(kestrum20.executableIn(bundle));
            return executable.open(QIODevice::Append) && executable.write("\n") == 1;
        });
    };
    const Publish untrusted = [](World& w) {
        const QString key = w.root() + u"/untrusted.key"_s; // TEST-ONLY, made for this test
        return FennRelease::keygen(key) && publishSpoiled(w, key, [](const QString&) { return true; });
    };
    const QString changedFile = u"codesign: changed file: Contents/MacOS/kestrum"_s;
    const QString notTrusted = u"codesign: seal not signed by a trusted key"_s;
    QTest::newRow("changed after sealing") << changed << changedFile << false;
    QTest::newRow("changed after sealing, verbose") << changed << changedFile << true;
    QTest::newRow("untrusted key") << untrusted << notTrusted << false;
    QTest::newRow("untrusted key, verbose") << untrusted << notTrusted << true;
}

void TestRunFeedback::sealFailure()
{
    QFETCH(Publish, publish);
    QFETCH(QString, reason);
    QFETCH(bool, verbose);

    World world;
    QVERIFY(world.isValid());
    QVERIFY(!world.install(kestrum14, world.systemApplications()).isEmpty());
    QVERIFY2(publish(world), qPrintable(world.site().error() + FennRelease::lastError()));

    QStringList arguments{u"--install=kestrum"_s};
    if (verbose)
        arguments.append(u"--verbose"_s);
    const VarnFennRun run = world.run(arguments);
    QVERIFY2(run.finished && run.exitStatus == QProcess::NormalExit && run.exitCode == 0, run.describe());
    const QString sentence = u"The download didn't pass codesign. Nothing was changed."_s;
    QCOMPARE(run.output(), report(u"1.4"_s, u"install failed: "_s + sentence));

    const QString log = world.home() + u"/.local/state/varnfenn/varnfenn.log"_s;
    const QString err = QString::fromUtf8(run.err);
    if (verbose) {
        // Each step as it came, then the end with the platform's words.
        // (The installed copy carries no seal, so the update can't go by difference.)
        const QStringList expected{u"varnfenn.install: kestrum: Downloading Kestrum 2.0\u2026"_s,
                                   u"varnfenn.install: The update of Kestrum by difference gave way to the whole "
                                   u"download: the installed copy doesn't pass its seal: codesign: not sealed: no "
                                   u"Contents/_CodeSignature/seal.json"_s,
                                   u"varnfenn.install: kestrum: Checking the download\u2026"_s,
                                   u"varnfenn.install: the install of Kestrum failed: "_s + sentence
                                       + u" The platform said: "_s + reason};
        QCOMPARE(err, expected.join(u'\n') + u'\n');
    } else {
        QCOMPARE(err, u"varnfenn: the install of Kestrum failed: "_s + reason + u" (log: "_s + log + u")\n"_s);
    }

    // The log holds the same, whichever way standard error went, for the user only.
    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(file.readAll());
    QVERIFY2(logged.contains(u" info varnfenn.install: kestrum: Checking the download\u2026\n"_s), qPrintable(logged));
    QVERIFY2(logged.contains(u" warning varnfenn.install: the install of Kestrum failed: "_s + sentence
                             + u" The platform said: "_s + reason + u'\n'),
             qPrintable(logged));
    QCOMPARE(QFile::permissions(log) & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());
    QCOMPARE(QFile::permissions(world.home() + u"/.local/state/varnfenn"_s)
                 & (QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup),
             QFile::Permissions());
}

// A check that fails says its sentence on standard output as always; the
// platform's words behind it are for the log, and with --verbose on standard error.
void TestRunFeedback::checkFailure_data()
{
    QTest::addColumn<Publish>("prepare");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("verbose");

    const Publish unreachable = [](World&) { return true; };
    const Publish noList = [](World& w) {
        return w.site().publish(u"kestrum"_s, kestrum20) && w.site().writeManifest(issued)
            && QFile::remove(w.site().path(u"/updates/manifest.json"_s)) && w.site().start();
    };
    const QString host = UpdateSite::host();
    const QString refused = u"Couldn't reach "_s + host + u" to look for updates."_s;
    const QString notHandedOver = host + u" didn't hand over the update list."_s;
    QTest::newRow("site unreachable") << unreachable << refused << u"Connection refused"_s << false;
    QTest::newRow("site unreachable, verbose") << unreachable << refused << u"Connection refused"_s << true;
    QTest::newRow("no list, verbose") << noList << notHandedOver << u"HTTP 404"_s << true;
}

void TestRunFeedback::checkFailure()
{
    QFETCH(Publish, prepare);
    QFETCH(QString, problem);
    QFETCH(QString, reason);
    QFETCH(bool, verbose);

    World world;
    QVERIFY(world.isValid());
    QVERIFY2(prepare(world), qPrintable(world.site().error()));
    QStringList arguments{u"--check"_s};
    if (verbose)
        arguments.append(u"--verbose"_s);
    const VarnFennRun run = world.run(arguments);
    QVERIFY2(run.finished && run.exitStatus == QProcess::NormalExit && run.exitCode == 1, run.describe());
    QCOMPARE(run.output(), u"check: "_s + problem + u'\n');
    const QString logged =
        u"varnfenn.check: the update check failed: "_s + problem + u" The platform said: "_s + reason;
    // Ours only: Qt's network code may warn on its own when a fetch that
    // failed is cancelled (slow runs, under the sanitizers).
    QStringList ours;
    for (const QString& line : QString::fromUtf8(run.err).split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(u"varnfenn"_s))
            ours.append(line);
    }
    if (!verbose) {
        QCOMPARE(ours, QStringList());
    } else {
        // The updater's own first check may end before the process does and
        // say the same.
        QVERIFY2(!ours.isEmpty() && ours.count(logged) == ours.size(), run.describe());
    }
    QFile log(world.home() + u"/.local/state/varnfenn/varnfenn.log"_s);
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY2(QString::fromUtf8(log.readAll()).contains(u" warning "_s + logged + u'\n'), qPrintable(log.fileName()));
}

VF_TEST_GUILESS_MAIN(TestRunFeedback)
#include "TestRunFeedback.moc"
