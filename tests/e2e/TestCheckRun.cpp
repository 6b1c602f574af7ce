// The check run of the real varnfenn binary against the real local site: the
// report it prints for what is installed and what the signed list offers, and
// the one problem line (and status 1) for every way the check can fail.

#include "FennRelease.h"
#include "World.h"

#include "TestMain.h"

#include <QFile>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

using Samples::issued;
using Samples::orvane21;
using Samples::kestrum14;

// Prepares a world; an empty text when all went well, else what went wrong.
using Setup = std::function<QString(World&)>;

// A month before Samples::issued, so a list with this stamp is the older of the two.
const QString earlier = u"2026-02-01T09:00:00Z"_s;
const QString host = UpdateSite::host();

// Has a build number but no version; its row expects the app to be reported as not installed.
const SampleApp orvaneNoVersion{u"Orvane"_s, u"com.orvane.Orvane"_s, std::nullopt, u"200"_s};
// The same name, version and build as kestrum14; only the bundle identifier differs.
const SampleApp kestrum14Legacy{u"Kestrum"_s, u"com.orvane.Kestrum"_s, u"1.4"_s, u"140"_s};
const SampleApp kestrum15{u"Kestrum"_s, u"com.varnfenn.Kestrum"_s, u"1.5"_s, u"150"_s};
const SampleApp lunavo30{u"Lunavo"_s, u"com.varnfenn.Lunavo"_s, u"3.0"_s, u"300"_s};

// The version comes from World rather than a literal, so the expected line follows the build under
// test.
QString fennLine(const QString& column)
{
    return u"  Varn Fenn "_s + World::varnFenn().version.value_or(u"?"_s) + u" \u2192 "_s + column;
}

// The closing newline matters because report() compares the program's whole output, so an extra or
// missing line fails too.
QString text(const QStringList& lines)
{
    return lines.join(u'\n') + u'\n';
}

// Every step of a setup, stopping at the first that fails.
QString steps(World& world, std::initializer_list<std::function<bool(World&)>> list)
{
    for (const auto& step : list) {
        // The text must not be empty here, since the caller takes an empty one for success; steps
        // that leave no site error get the general wording.
        if (!step(world))
            return world.site().error().isEmpty() ? u"a setup step failed"_s : world.site().error();
    }
    return {};
}

std::function<bool(World&)> installed(const SampleApp& app)
{
    // The step runs after this function has returned, so it holds its own copy of the app. An
    // empty result from install() counts as failure.
    return [app](World& world) { return !world.install(app, world.systemApplications()).isEmpty(); };
}

std::function<bool(World&)> published(const QString& id, const SampleApp& app, int minMacOS = 14)
{
    return [=](World& world) { return world.site().publish(id, app, minMacOS); };
}

std::function<bool(World&)> listed(const QString& stamp = issued)
{
    return [stamp](World& world) { return world.site().writeManifest(stamp); };
}

// A step of its own, so that a row can leave it out or change the site's files after it.
bool siteStarted(World& world)
{
    return world.site().start();
}

} // namespace

// Makes Setup known to Qt's meta-type system, which carries the values of the data columns. The
// macro specialises a Qt template, so it has to stand at global scope.
Q_DECLARE_METATYPE(Setup)

class TestCheckRun : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs a slot with the one named after it plus _data: report() runs once per row,
    // each time in a World of its own.
    void report_data();
    void report();
    void problem_data();
    void problem();
};

// The rows hold functions, so nothing is installed or started until report() calls them. The
// expected lines keep one order, installed or not: the manifest, Orvane, Kestrum, Lunavo, Varn
// Fenn.
void TestCheckRun::report_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QStringList>("expected");

    const QString manifestLine = u"manifest ok, issued "_s + issued;

    QTest::newRow("all up to date") << Setup([](World& w) {
        return steps(w, {installed(orvane21), installed(kestrum14), installed(lunavo30), published(u"orvane"_s, orvane21),
                         published(u"kestrum"_s, kestrum14), published(u"lunavo"_s, lunavo30, 26),
                         published(u"varnfenn"_s, World::varnFenn()), listed(), siteStarted});
    }) << QStringList{manifestLine, u"  Orvane 2.1 \u2192 up to date"_s, u"  Kestrum 1.4 \u2192 up to date"_s,
                      u"  Lunavo 3.0 \u2192 up to date"_s, fennLine(u"up to date"_s)};

    // Lunavo is neither installed nor published, and Varn Fenn isn't published: with nothing on
    // offer, both read "up to date".
    QTest::newRow("one app with an update") << Setup([](World& w) {
        return steps(w, {installed(orvane21), installed(kestrum14), published(u"orvane"_s, orvane21),
                         published(u"kestrum"_s, kestrum15), listed(), siteStarted});
    }) << QStringList{manifestLine, u"  Orvane 2.1 \u2192 up to date"_s, u"  Kestrum 1.4 \u2192 update 1.5"_s,
                      u"  Lunavo not installed \u2192 up to date"_s, fennLine(u"up to date"_s)};

    // Lunavo is published with a minimum of 26, so its offer relies on the World's default system
    // version meeting that.
    QTest::newRow("apps not installed are offered") << Setup([](World& w) {
        return steps(w, {published(u"orvane"_s, orvane21), published(u"lunavo"_s, lunavo30, 26), listed(), siteStarted});
    }) << QStringList{manifestLine, u"  Orvane not installed \u2192 update 2.1"_s,
                      u"  Kestrum not installed \u2192 up to date"_s, u"  Lunavo not installed \u2192 update 3.0"_s,
                      fennLine(u"up to date"_s)};

    QTest::newRow("bundle without a version") << Setup([](World& w) {
        return steps(w, {installed(orvaneNoVersion), published(u"orvane"_s, orvane21), listed(), siteStarted});
    }) << QStringList{manifestLine, u"  Orvane not installed \u2192 update 2.1"_s,
                      u"  Kestrum not installed \u2192 up to date"_s, u"  Lunavo not installed \u2192 up to date"_s,
                      fennLine(u"up to date"_s)};

    // The copy under the other identifier must still be found as Kestrum 1.4 and be offered 1.5.
    QTest::newRow("legacy bundle identifier") << Setup([](World& w) {
        return steps(w, {installed(kestrum14Legacy), published(u"kestrum"_s, kestrum15), listed(), siteStarted});
    }) << QStringList{manifestLine, u"  Orvane not installed \u2192 up to date"_s,
                      u"  Kestrum 1.4 \u2192 update 1.5"_s, u"  Lunavo not installed \u2192 up to date"_s,
                      fennLine(u"up to date"_s)};

    // 15.4 lies between the two minimums: Kestrum's 14 is met, so 1.5 is offered; Lunavo's 26
    // isn't, so its release counts as no update.
    QTest::newRow("system older than a release") << Setup([](World& w) {
        w.setSystemVersion(u"15.4"_s);
        return steps(w, {published(u"kestrum"_s, kestrum15), published(u"lunavo"_s, lunavo30, 26), listed(),
                         siteStarted});
    }) << QStringList{manifestLine, u"  Orvane not installed \u2192 up to date"_s,
                      u"  Kestrum not installed \u2192 update 1.5"_s, u"  Lunavo not installed \u2192 up to date"_s,
                      fennLine(u"up to date"_s)};

    QTest::newRow("newer Varn Fenn") << Setup([](World& w) {
        // Only version and build are raised; the copy keeps the rest of Varn Fenn's identity, so
        // the release is matched to the program itself.
        SampleApp next = World::varnFenn();
        next.version = u"99.0"_s;
        next.build = u"9900"_s;
        return steps(w, {published(u"varnfenn"_s, next), listed(), siteStarted});
    }) << QStringList{manifestLine, u"  Orvane not installed \u2192 up to date"_s,
                      u"  Kestrum not installed \u2192 up to date"_s, u"  Lunavo not installed \u2192 up to date"_s,
                      fennLine(u"update 99.0"_s)};
}

void TestCheckRun::report()
{
    QFETCH(Setup, setup);
    QFETCH(QStringList, expected);

    World world;
    QVERIFY(world.isValid());
    const QString failed = setup(world);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));

    const VarnFennRun run = world.run({u"--check"_s});
    // Checked before the output, so that a crash or a run that never ended shows its description
    // and not a puzzling text difference.
    QVERIFY2(run.finished && run.exitStatus == QProcess::NormalExit, run.describe());
    QCOMPARE(run.output(), text(expected));
    // Status 0 holds for the rows with updates on offer too; an available update is not a failure.
    QCOMPARE(run.exitCode, 0);
    // A check downloads no release.
    QCOMPARE(world.site().requests(u"/releases/"_s), 0);
}

// Each row spoils one thing in a setup that would otherwise give a report. Six rows share four
// messages: a missing list and a missing signature read alike, as do a wrong key and changed
// bytes.
void TestCheckRun::problem_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("expected");

    const QString unreachable = u"check: Couldn't reach "_s + host + u" to look for updates."_s;
    const QString notHandedOver = u"check: "_s + host + u" didn't hand over the update list."_s;
    const QString badlySigned =
        u"check: The update list from "_s + host + u" isn't signed right, so nothing from it is installed."_s;
    const QString older =
        u"check: The update list from "_s + host + u" is older than one this Mac already had, so it is ignored."_s;

    QTest::newRow("site unreachable") << Setup([](World& w) {
        // The list is written, but siteStarted is left out, so no site answers.
        return steps(w, {published(u"orvane"_s, orvane21), listed()});
    }) << unreachable;

    QTest::newRow("signature missing") << Setup([](World& w) {
        // Removed only once the site runs, so the list itself is still served and just its
        // signature is lacking.
        return steps(w, {published(u"orvane"_s, orvane21), listed(), siteStarted, [](World& w) {
                             return QFile::remove(w.site().path(u"/updates/manifest.json.sig"_s));
                         }});
    }) << notHandedOver;

    QTest::newRow("manifest missing") << Setup([](World& w) {
        return steps(w, {published(u"orvane"_s, orvane21), listed(), siteStarted, [](World& w) {
                             return QFile::remove(w.site().path(u"/updates/manifest.json"_s));
                         }});
    }) << notHandedOver;

    QTest::newRow("signed by an untrusted key") << Setup([](World& w) {
        const QString key = w.root() + u"/untrusted.key"_s; // TEST-ONLY, made for this test
        // The key file has to exist before writeManifest() is given its path.
        return steps(w, {published(u"orvane"_s, orvane21), [key](World&) { return FennRelease::keygen(key); },
                         [key](World& w) { return w.site().writeManifest(issued, key); }, siteStarted});
    }) << badlySigned;

    // A trailing space leaves the JSON's meaning as it was, so this row passes only if the
    // signature is checked against the exact bytes.
    QTest::newRow("list changed after signing") << Setup([](World& w) {
        return steps(w, {published(u"orvane"_s, orvane21), listed(), siteStarted, [](World& w) {
                             QFile file(w.site().path(u"/updates/manifest.json"_s));
                             return file.open(QIODevice::Append) && file.write(" ") == 1;
                         }});
    }) << badlySigned;

    // Needs two runs in one World: the one here accepts the March list, then the February list
    // replaces it, and the run in problem() must refuse that.
    QTest::newRow("older list than the last one") << Setup([](World& w) {
        return steps(w, {published(u"orvane"_s, orvane21), listed(issued), siteStarted,
                         [](World& w) {
                             // The first run keeps the newer list's stamp in the preferences.
                             const VarnFennRun first = w.run({u"--check"_s});
                             // Proves that the first run took the newer list; otherwise the second
                             // would have nothing to compare with. The app lines after it don't
                             // matter here.
                             return first.exitCode == 0
                                 && first.output().startsWith(u"manifest ok, issued "_s + issued + u'\n');
                         },
                         listed(earlier)});
    }) << older;
}

void TestCheckRun::problem()
{
    QFETCH(Setup, setup);
    QFETCH(QString, expected);

    World world;
    QVERIFY(world.isValid());
    const QString failed = setup(world);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));

    const VarnFennRun run = world.run({u"--check"_s});
    QVERIFY2(run.finished && run.exitStatus == QProcess::NormalExit, run.describe());
    // The whole output is compared, so the problem line must stand alone, with no part of a report
    // before or after it.
    QCOMPARE(run.output(), expected + u'\n');
    QCOMPARE(run.exitCode, 1);
}

VF_TEST_GUILESS_MAIN(TestCheckRun)
#include "TestCheckRun.moc"
