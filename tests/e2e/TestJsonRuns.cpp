// --json with the real varnfenn binary against the real local site: every run
// writes one document on standard output that the schema in the repository
// accepts, with the values the lines would have said, and exits as it would
// without --json.

#include "SchemaCheck.h"
#include "World.h"


#include "TestMain.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

using Samples::issued;
using Samples::orvane21;
using Samples::kestrum14;
using Samples::kestrum20;

// Prepares a world; false when a step failed.
using Setup = std::function<bool(World&)>;
// A value the document must hold, by JSON pointer ("/apps/1/update/version").
using Expected = QList<QPair<QString, QJsonValue>>;

// The value at the pointer; undefined when there is none.
QJsonValue at(const QJsonValue& root, const QString& pointer)
{
    // Walks the pointer one token at a time: "/apps/1/update/version" becomes apps, 1, update,
    // version. Skipping empty parts drops the one before the leading slash, and an empty pointer
    // gives the root itself.
    QJsonValue value = root;
    for (const QString& token : pointer.split(u'/', Qt::SkipEmptyParts)) {
        if (value.isArray()) {
            bool number = false;
            const int index = token.toInt(&number);
            // A token that isn't a number gives undefined, and so does an index outside the array,
            // as QJsonArray::at() answers that way.
            value = number ? value.toArray().at(index) : QJsonValue(QJsonValue::Undefined);
        } else if (value.isObject()) {
            value = value.toObject().value(token);
        } else {
            // There is nothing below a null, a string or a number. With "/install" null,
            // "/install/result" is therefore undefined, which is not equal to null.
            return QJsonValue::Undefined;
        }
    }
    return value;
}

// Publishes the releases, then writes the manifest once for all of them, then starts the server.
// It stops at the first failure, which the caller can print from the site's error.
bool site(World& world, std::initializer_list<std::pair<QString, SampleApp>> releases)
{
    for (const auto& [id, app] : releases) {
        if (!world.site().publish(id, app))
            return false;
    }
    return world.site().writeManifest(issued) && world.site().start();
}

// An expected null means the key is present and holds null. An absent key reads as undefined and
// doesn't match, so these rows also prove that the document writes its empty fields out.
const QJsonValue null = QJsonValue::Null;

} // namespace

// The aliases are needed as well as the macros: written out, the type of Expected has a comma that
// the preprocessor would take for a second argument.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Expected)

class TestJsonRuns : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // document() runs once for each row that document_data() adds; offeredRelease() has no table
    // and runs once.
    void document_data();
    void document();
    void offeredRelease();
};

void TestJsonRuns::document_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<Expected>("expected");

    const QString ownVersion = World::varnFenn().version.value_or(QString());
    // Where the text report prints "?" for an unknown version, the document holds null.
    const QJsonValue ownVersionValue = ownVersion.isEmpty() ? null : QJsonValue(ownVersion);

    // Apps keep fixed places in the array, whether or not they are installed or on the site: 0 is
    // orvane, 1 kestrum, 2 lunavo. A run without --install still has the "install" key, holding
    // null.
    QTest::newRow("check: up to date") << Setup([](World& w) {
        return !w.install(orvane21, w.systemApplications()).isEmpty()
            && site(w, {{u"orvane"_s, orvane21}, {u"varnfenn"_s, World::varnFenn()}});
    }) << QStringList{u"--check"_s, u"--json"_s} << 0
       << Expected{{u"/run"_s, u"check"_s}, {u"/problem"_s, null}, {u"/manifest/issued"_s, issued},
                   {u"/apps/0/id"_s, u"orvane"_s}, {u"/apps/0/installed/version"_s, u"2.1"_s},
                   {u"/apps/0/installed/build"_s, u"210"_s}, {u"/apps/0/update"_s, null},
                   {u"/apps/1/id"_s, u"kestrum"_s}, {u"/apps/1/installed"_s, null}, {u"/apps/2/id"_s, u"lunavo"_s},
                   {u"/self/id"_s, u"varnfenn"_s}, {u"/self/version"_s, ownVersionValue},
                   {u"/self/update"_s, null}, {u"/install"_s, null}};

    // The manifest is written but the server isn't started. The document keeps its shape: "apps"
    // is an empty array, not null, while "manifest" and "self" are null. The options are also
    // given in the reverse order here.
    QTest::newRow("check: site unreachable") << Setup([](World& w) {
        return w.site().publish(u"orvane"_s, orvane21) && w.site().writeManifest(issued);
    }) << QStringList{u"--json"_s, u"--check"_s} << 1
       << Expected{{u"/problem"_s, u"Couldn't reach "_s + UpdateSite::host() + u" to look for updates."_s},
                   {u"/manifest"_s, null}, {u"/apps"_s, QJsonArray()}, {u"/self"_s, null}, {u"/install"_s, null}};

    // "apps" describes what the check found before the install, so it still says 1.4 with 2.0 on
    // offer, while "install" gives the outcome, 2.0.
    QTest::newRow("install: installed") << Setup([](World& w) {
        return !w.install(kestrum14, w.systemApplications()).isEmpty() && site(w, {{u"kestrum"_s, kestrum20}});
    }) << QStringList{u"--install=kestrum"_s, u"--json"_s} << 0
       << Expected{{u"/apps/1/installed/version"_s, u"1.4"_s}, {u"/apps/1/update/version"_s, u"2.0"_s},
                   {u"/install/target"_s, u"kestrum"_s}, {u"/install/result"_s, u"installed"_s},
                   {u"/install/name"_s, u"Kestrum"_s}, {u"/install/version"_s, u"2.0"_s}};

    // The text run prints "installed Orvane 2.1" for this case; the document tells it apart from a
    // real install with "nothing-to-do" and a reason.
    QTest::newRow("install: up to date") << Setup([](World& w) {
        return !w.install(orvane21, w.systemApplications()).isEmpty() && site(w, {{u"orvane"_s, orvane21}});
    }) << QStringList{u"--install=orvane"_s, u"--json"_s} << 0
       << Expected{{u"/install/result"_s, u"nothing-to-do"_s}, {u"/install/why"_s, u"up-to-date"_s},
                   {u"/install/version"_s, u"2.1"_s}};

    // No copy is installed and none can be, so the version is null. The reason differs from
    // "up-to-date", although both cases have no update on offer.
    QTest::newRow("install: system too old") << Setup([](World& w) {
        w.setSystemVersion(u"13"_s);
        return site(w, {{u"orvane"_s, orvane21}});
    }) << QStringList{u"--install=orvane"_s, u"--json"_s} << 0
       << Expected{{u"/apps/0/update"_s, null}, {u"/install/result"_s, u"nothing-to-do"_s},
                   {u"/install/why"_s, u"needs-newer-system"_s}, {u"/install/version"_s, null}};

    // The target is echoed as it was given, and an unknown one still ends with status 0.
    QTest::newRow("install: unknown target") << Setup([](World& w) {
        return site(w, {{u"orvane"_s, orvane21}});
    }) << QStringList{u"--install=paint"_s, u"--json"_s} << 0
       << Expected{{u"/install/target"_s, u"paint"_s}, {u"/install/result"_s, u"unknown-target"_s}};

    QTest::newRow("install: varnfenn, current") << Setup([](World& w) {
        return site(w, {{u"varnfenn"_s, World::varnFenn()}});
    }) << QStringList{u"--install=varnfenn"_s, u"--json"_s} << 0
       << Expected{{u"/install/target"_s, u"varnfenn"_s}, {u"/install/result"_s, u"nothing-to-do"_s},
                   {u"/install/why"_s, u"up-to-date"_s}, {u"/install/name"_s, u"Varn Fenn"_s},
                   {u"/install/version"_s, ownVersionValue}};

    // Does the steps of site() by hand, because the zip has to be removed between writing the
    // manifest, which needs it published, and starting the server.
    QTest::newRow("install: failed") << Setup([](World& w) {
        return !w.install(kestrum14, w.systemApplications()).isEmpty() && w.site().publish(u"kestrum"_s, kestrum20)
            && w.site().writeManifest(issued) && QFile::remove(w.site().path(u"/releases/Kestrum-2.0.zip"_s))
            && w.site().start();
    }) << QStringList{u"--install=kestrum"_s, u"--json"_s} << 0
       << Expected{{u"/install/result"_s, u"failed"_s}, {u"/install/name"_s, u"Kestrum"_s},
                   {u"/install/sentence"_s, u"The download failed (404)."_s}};
}

void TestJsonRuns::document()
{
    QFETCH(Setup, setup);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(Expected, expected);

    World world;
    QVERIFY(world.isValid());
    // Each row prepares a world of its own, so the rows don't depend on their order.
    QVERIFY2(setup(world), qPrintable(world.site().error()));

    const VarnFennRun run = world.run(arguments);
    QVERIFY2(run.finished && run.exitStatus == QProcess::NormalExit, run.describe());
    QCOMPARE(run.exitCode, status);
    // One document, and nothing else on standard output.
    QJsonParseError error;
    // The parser takes the whole output and reports an error for anything after the first
    // document, so a stray line or a second document fails here.
    const QJsonDocument document = QJsonDocument::fromJson(run.out, &error);
    QVERIFY2(error.error == QJsonParseError::NoError && document.isObject(), run.describe());
    // The schema sees the raw bytes the program wrote. An empty result means that it accepted
    // them; otherwise the text says what was wrong.
    const QString invalid = schemaErrors(run.out);
    QVERIFY2(invalid.isEmpty(), qPrintable(invalid + u'\n' + run.output()));
    // Only the listed pointers are compared; the schema check above covers the shape of the rest.
    // The message names the pointer that differed.
    for (const auto& [pointer, value] : expected)
        QVERIFY2(at(document.object(), pointer) == value, qPrintable(pointer + u'\n' + run.output()));

    // A failed install names the log that holds its steps, private to the user.
    if (at(document.object(), u"/install/result"_s) == u"failed"_s) {
        const QString log = at(document.object(), u"/install/log"_s).toString();
        // The path lies under the world's home, so this also shows that the run didn't write its
        // log to the real user's home.
        QCOMPARE(log, world.home() + u"/.local/state/varnfenn/varnfenn.log"_s);
        // Qt reports the owner's rights and the current user's rights as separate flags. For a
        // file of one's own with mode 0600 both pairs are set, and any group or other flag would
        // break the equality.
        QCOMPARE(QFile::permissions(log), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray lines = file.readAll();
        // Looks for fragments, because the log holds other text around them. The failure must
        // appear with the same sentence the document gives.
        QVERIFY2(lines.contains("kestrum: Downloading Kestrum 2.0"), lines.constData());
        QVERIFY2(lines.contains("the install of Kestrum failed: The download failed (404)."), lines.constData());
    }
}

// The release on offer as the signed list gives it.
void TestJsonRuns::offeredRelease()
{
    World world;
    QVERIFY(world.isValid());
    QVERIFY(!world.install(kestrum14, world.systemApplications()).isEmpty());
    QVERIFY2(site(world, {{u"kestrum"_s, kestrum20}}), qPrintable(world.site().error()));

    const VarnFennRun run = world.run({u"--check"_s, u"--json"_s});
    QVERIFY2(run.finished && run.exitCode == 0, run.describe());
    // Index 1 is Kestrum. If the update were missing or null, toObject() would give an empty
    // object, and the comparisons below would fail against the listed values.
    const QJsonObject update = at(QJsonDocument::fromJson(run.out).object(), u"/apps/1/update"_s).toObject();
    const QJsonObject listed = world.site().entry(u"kestrum"_s);
    QCOMPARE(update.value(u"version"_s), listed.value(u"version"_s));
    QCOMPARE(update.value(u"build"_s), listed.value(u"build"_s));
    QCOMPARE(update.value(u"size"_s).toInteger(), listed.value(u"size"_s).toInteger());
    // toInteger() gives 0 for a missing value, so two missing sizes would count as equal above.
    // This rules that out.
    QVERIFY(update.value(u"size"_s).toInteger() > 0);
    // The document and the signed list use different keys for the same number.
    QCOMPARE(update.value(u"minimumSystem"_s).toInteger(), listed.value(u"minMacOS"_s).toInteger());
    QCOMPARE(update.value(u"notes"_s), listed.value(u"notes"_s));
    QCOMPARE(at(QJsonDocument::fromJson(run.out).object(), u"/apps/1/installed/path"_s).toString(),
             world.systemApplications() + u"/Kestrum.app"_s);
}

VF_TEST_GUILESS_MAIN(TestJsonRuns)
#include "TestJsonRuns.moc"
