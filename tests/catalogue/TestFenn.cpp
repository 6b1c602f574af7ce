#include "catalogue/Fenn.h"

#include "BundleMaker.h"
#include "FakeCodeSeal.h"
#include "FakeWorkspace.h"

#include "TestFamily.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

namespace {

using TestFamily::ids;

struct World {
    QTemporaryDir dir;
    FakeWorkspace workspace{Places{.home = dir.filePath(QStringLiteral("home")),
                                   .applications = dir.filePath(QStringLiteral("Applications")),
                                   .appSupport = dir.filePath(QStringLiteral("support")),
                                   .temp = dir.filePath(QStringLiteral("tmp"))}};

    QString install(const QString& name, const QString& bundleID, const QVariantMap& info)
    {
        const QString bundle = BundleMaker::make(workspace.places().applications, name, info);
        workspace.locations[bundleID].append(bundle);
        return bundle;
    }

    void addNight(const QString& file, const QByteArray& id)
    {
        const QString folder = workspace.places().appSupport + QStringLiteral("/Orvane/Projects");
        QDir().mkpath(folder);
        QFile out(folder + QLatin1Char('/') + file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(R"({"id":")" + id + R"(","name":"N","modified":1})");
    }
};

} // namespace

class TestFenn : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void emptyMachine();
    void reloadSeesChanges();
    void everyReloadAnnouncesAllThreeInOrder();
    void onAWorkerNothingWaitsAndTheResultComesInOneStep();
    void onAWorkerTheInstalledAppsAreKnownAtOnce();
    void onceAskedTheFirstScanWaitsForAReload();
    void scanningLastsUntilTheResultIsTakenIn();
    void open();
    void openChecksTheSealFirst();
};

void TestFenn::emptyMachine()
{
    World world;
    const Fenn fenn(Varn::all(ids), world.workspace);
    QVERIFY(fenn.installed().isEmpty());
    QVERIFY(fenn.nights().isEmpty());
    QVERIFY(fenn.episodes().isEmpty());
}

void TestFenn::reloadSeesChanges()
{
    World world;
    Fenn fenn(Varn::all(ids), world.workspace);

    QVariantMap noBuild = BundleMaker::info(ids.kestrum[0], QStringLiteral("3.0"), QString());
    noBuild.remove(QStringLiteral("CFBundleVersion"));
    const QString kestrum = world.install(QStringLiteral("Kestrum"), ids.kestrum[0], noBuild);
    world.addNight(QStringLiteral("a.meta.json"), "a");
    fenn.reload();

    QCOMPARE(fenn.installed().keys(), QStringList{QStringLiteral("kestrum")});
    QCOMPARE(fenn.installed()[QStringLiteral("kestrum")],
             (InstalledApp{kestrum, QStringLiteral("3.0"), std::nullopt}));
    QCOMPARE(fenn.nights().size(), 1);

    // Removed since the last reload: gone from the model.
    world.workspace.locations.clear();
    QFile::remove(world.workspace.places().appSupport + QStringLiteral("/Orvane/Projects/a.meta.json"));
    fenn.reload();
    QVERIFY(fenn.installed().isEmpty());
    QVERIFY(fenn.nights().isEmpty());
}

void TestFenn::everyReloadAnnouncesAllThreeInOrder()
{
    World world;
    Fenn fenn(Varn::all(ids), world.workspace);
    QStringList announced;
    connect(&fenn, &Fenn::installedChanged, this, [&] { announced.append(QStringLiteral("installed")); });
    connect(&fenn, &Fenn::nightsChanged, this, [&] { announced.append(QStringLiteral("nights")); });
    connect(&fenn, &Fenn::episodesChanged, this, [&] { announced.append(QStringLiteral("episodes")); });

    fenn.reload();
    fenn.reload(); // nothing changed, still announced
    const QStringList once{QStringLiteral("installed"), QStringLiteral("nights"), QStringLiteral("episodes")};
    QCOMPARE(announced, once + once);
}

// The window's model: reload() returns before anything is read, and the
// result arrives later as one step, announced in the same order; requests
// while a scan runs end in one result that has seen them all.
void TestFenn::onAWorkerNothingWaitsAndTheResultComesInOneStep()
{
    World world;
    world.addNight(QStringLiteral("a.meta.json"), "a");
    Fenn fenn(Varn::all(ids), world.workspace, Fenn::Scanning::onWorker);
    QStringList announced;
    connect(&fenn, &Fenn::installedChanged, this, [&] { announced.append(QStringLiteral("installed")); });
    connect(&fenn, &Fenn::nightsChanged, this, [&] { announced.append(QStringLiteral("nights")); });
    connect(&fenn, &Fenn::episodesChanged, this, [&] { announced.append(QStringLiteral("episodes")); });
    connect(&fenn, &Fenn::reloaded, this, [&] { announced.append(QStringLiteral("reloaded")); });
    QVERIFY(!fenn.scanned());
    QVERIFY(fenn.scanning());
    QVERIFY(fenn.nights().isEmpty()); // not read yet

    world.addNight(QStringLiteral("b.meta.json"), "b");
    fenn.reload();
    world.addNight(QStringLiteral("c.meta.json"), "c");
    fenn.reload();
    QTRY_VERIFY(!fenn.scanning());
    QVERIFY(fenn.scanned());
    QCOMPARE(fenn.nights().size(), 3);
    // One, two or three results, depending on how far each scan got; each whole and in order.
    QVERIFY(!announced.isEmpty() && announced.size() % 4 == 0);
    for (qsizetype i = 0; i < announced.size(); i += 4)
        QCOMPARE(announced.mid(i, 4), (QStringList{QStringLiteral("installed"), QStringLiteral("nights"),
                                                   QStringLiteral("episodes"), QStringLiteral("reloaded")}));
}

// The window's first frame draws the app cards before the first scan can
// arrive: an installed app must not show "Get" until then.
void TestFenn::onAWorkerTheInstalledAppsAreKnownAtOnce()
{
    World world;
    const QString orvane = world.install(QStringLiteral("Orvane"), ids.orvane[0],
                                         BundleMaker::info(ids.orvane[0], QStringLiteral("1.4"), QStringLiteral("14")));
    world.addNight(QStringLiteral("a.meta.json"), "a");
    Fenn fenn(Varn::all(ids), world.workspace, Fenn::Scanning::onWorker);
    const Installed expected{{QStringLiteral("orvane"), {orvane, QStringLiteral("1.4"), QStringLiteral("14")}}};
    QCOMPARE(fenn.installed(), expected);
    QVERIFY(!fenn.scanned());

    QTRY_VERIFY(fenn.scanned());
    QCOMPARE(fenn.installed(), expected);
    QCOMPARE(fenn.nights().size(), 1);
}

// The window's model: its first scan begins once the first frame is up.
void TestFenn::onceAskedTheFirstScanWaitsForAReload()
{
    World world;
    world.install(QStringLiteral("Kestrum"), ids.kestrum[0],
                  BundleMaker::info(ids.kestrum[0], QStringLiteral("3.0"), QStringLiteral("30")));
    world.addNight(QStringLiteral("a.meta.json"), "a");
    Fenn fenn(Varn::all(ids), world.workspace, Fenn::Scanning::onWorkerOnceAsked);
    QCOMPARE(fenn.installed().keys(), QStringList{QStringLiteral("kestrum")});
    QVERIFY(!fenn.scanning()); // none started: one runs from its start until it is taken in
    QVERIFY(!fenn.scanned());
    QVERIFY(fenn.nights().isEmpty());

    fenn.reload();
    QVERIFY(fenn.scanning());
    QTRY_VERIFY(fenn.scanned());
    QCOMPARE(fenn.nights().size(), 1);
}

// A scan the worker has finished but this thread has not taken in yet is
// still under way: the window must not read "nothing scanned, not scanning"
// and show the empty state for a moment.
void TestFenn::scanningLastsUntilTheResultIsTakenIn()
{
    World world;
    world.addNight(QStringLiteral("a.meta.json"), "a");
    Fenn fenn(Varn::all(ids), world.workspace, Fenn::Scanning::onWorker);
    QThreadPool::globalInstance()->waitForDone(); // the worker is done; no event has been handled
    QVERIFY(!fenn.scanned());
    QVERIFY(fenn.scanning());
    QTRY_VERIFY(fenn.scanned());
    QVERIFY(!fenn.scanning());
    QCOMPARE(fenn.nights().size(), 1);
}

void TestFenn::open()
{
    World world;
    const QString orvane = world.install(QStringLiteral("Orvane"), ids.orvane[0],
                                         BundleMaker::info(ids.orvane[0], QStringLiteral("1.0"), QStringLiteral("1")));
    Fenn fenn(Varn::all(ids), world.workspace);
    const QList<Varn> all = Varn::all(ids);
    const QUrl link(QStringLiteral("orvane://open?project=a"));

    fenn.open(all[0]);
    fenn.open(all[0], link);
    fenn.open(all[1], link); // Kestrum isn't installed: nothing opens

    QCOMPARE(world.workspace.opened,
             (QList<FakeWorkspace::Opened>{{orvane, std::nullopt}, {orvane, link}}));
}

// Open and a project's link start only a copy that passes its seal; one that
// doesn't is left alone and the model says why.
void TestFenn::openChecksTheSealFirst()
{
    World world;
    const QString orvane = world.install(QStringLiteral("Orvane"), ids.orvane[0],
                                         BundleMaker::info(ids.orvane[0], QStringLiteral("1.0"), QStringLiteral("1")));
    FakeCodeSeal seal;
    Fenn fenn(Varn::all(ids), world.workspace);
    fenn.checkSealsWith(&seal);
    QSignalSpy refused(&fenn, &Fenn::openRefused);
    const Varn app = Varn::all(ids)[0];
    const QUrl link(QStringLiteral("orvane://open?project=a"));

    fenn.open(app, link);
    QTRY_COMPARE(world.workspace.opened, (QList<FakeWorkspace::Opened>{{orvane, link}}));

    QVERIFY(QDir().mkpath(orvane + QStringLiteral("/Contents/Resources")));
    QFile tampered(orvane + QStringLiteral("/Contents/Resources/tampered"));
    QVERIFY(tampered.open(QIODevice::WriteOnly));
    tampered.close();
    fenn.open(app);
    QTRY_COMPARE(refused.count(), 1);
    QCOMPARE(refused[0][0].toString(), QStringLiteral("Orvane wasn't opened, because the copy at ") + orvane
                                           + QStringLiteral(" doesn't pass its code signature check (a file changed)."));
    QCOMPARE(world.workspace.opened.size(), 1);
    QCOMPARE(seal.calls.load(), 2);
}

VF_TEST_GUILESS_MAIN(TestFenn)
#include "TestFenn.moc"
