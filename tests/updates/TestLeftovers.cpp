// What a start does with what installs left when their process died: each
// state an install can be killed in, set up on disk with its record, is
// finished or undone; the place always ends with a whole copy, a replaced
// copy ends in the Trash (or stays, never deleted), and a live install's
// things are left alone.

#include "BundleMaker.h"
#include "FakeTrash.h"

#include "platform/BundleInfo.h"
#include "platform/FileMoves.h"
#include "updates/InstallLedger.h"
#include "updates/Leftovers.h"
#include "updates/WorkFolder.h"

#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using BundleMaker::versionAt;

QString bundleOf(const QString& folder, const QString& version)
{
    return BundleMaker::make(folder, u"Orvane"_s, BundleMaker::info(u"com.varnfenn.Orvane"_s, version, version));
}

// The installs' locks in a runtime folder of the test's, not the user's.
void ownRuntimeFolder(const QTemporaryDir& dir)
{
    const QString runtime = dir.filePath(u"run"_s);
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The machine's folders, inside the test's own.
Places placesIn(const QTemporaryDir& dir)
{
    return {.home = dir.filePath(u"home"_s),
            .applications = dir.filePath(u"Applications"_s),
            .appSupport = dir.filePath(u"home/.local/share"_s),
            .temp = dir.filePath(u"tmp"_s)};
}

} // namespace

class TestLeftovers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void settles_data();
    void settles();
    void workFoldersWithoutARecord();
};

void TestLeftovers::settles_data()
{
    QTest::addColumn<QString>("state");        // where the install died
    QTest::addColumn<QString>("placed");       // the version at the place afterwards ("" none)
    QTest::addColumn<QStringList>("trashed");  // the versions in the Trash afterwards
    QTest::addColumn<bool>("recordKept");

    QTest::newRow("downloading") << u"work"_s << u"2.0"_s << QStringList() << false;
    QTest::newRow("copying into the staging folder") << u"partial"_s << u"2.0"_s << QStringList() << false;
    QTest::newRow("staged, not exchanged") << u"staged"_s << u"2.0"_s << QStringList() << false;
    QTest::newRow("just after the exchange") << u"exchanged"_s << u"2.1"_s << QStringList{u"2.0"_s} << false;
    QTest::newRow("after the exchange, the Trash refuses")
        << u"exchanged, no Trash"_s << u"2.1"_s << QStringList() << true;
    QTest::newRow("old copy trashed, new one not yet moved") << u"trashed"_s << u"2.1"_s << QStringList() << false;
    QTest::newRow("first install, staged") << u"first"_s << u"2.1"_s << QStringList() << false;
    QTest::newRow("still running") << u"live"_s << u"2.1"_s << QStringList() << true;
    // Going back to the copy in the Trash (here the one called 2.1): unused, it
    // returns there; in place, its record leaves the Trash.
    QTest::newRow("back: taken out, not yet noted") << u"back, unnoted"_s << u"2.0"_s << QStringList{u"2.1"_s} << false;
    QTest::newRow("back: staged, not exchanged") << u"back, staged"_s << u"2.0"_s << QStringList{u"2.1"_s} << false;
    QTest::newRow("back: just after the exchange") << u"back, exchanged"_s << u"2.1"_s << QStringList{u"2.0"_s} << false;
}

void TestLeftovers::settles()
{
    QFETCH(QString, state);
    QFETCH(QString, placed);
    QFETCH(QStringList, trashed);
    QFETCH(bool, recordKept);

    QTemporaryDir dir;
    ownRuntimeFolder(dir);
    const Places places = placesIn(dir);
    QDir().mkpath(places.applications);
    QDir().mkpath(places.temp);
    FakeTrash trash(dir.filePath(u"Trash"_s));
    trash.fails = state == u"exchanged, no Trash";
    const InstallLedger ledger(places);

    InstallRecord record{.id = u"orvane"_s,
                         .work = places.temp + u"/VarnFenn-0F0F0F0F-0000-4000-8000-000000000001"_s,
                         .target = places.applications + u"/Orvane.app"_s,
                         .staging = places.applications + u"/.Orvane.app.0123456789abcdef"_s};
    QVERIFY(QDir().mkpath(record.work + u"/x"_s));
    QVERIFY(FileMoves::createPrivate(record.staging).ok());
    const QString staged = record.staged();
    if (state != u"first" && state != u"trashed")
        bundleOf(places.applications, u"2.0"_s);
    if (state == u"work") {
        QVERIFY(QDir().rmdir(record.staging));
        record.staging.clear();
        record.target.clear();
    } else if (state == u"partial") {
        QVERIFY(QDir().mkpath(staged + u"/Contents"_s)); // the copy had only begun
    } else if (state.startsWith(u"back"_s)) {
        const QString earlier = bundleOf(trash.folder(), u"2.1"_s);
        trash.held.append({earlier, record.target, QDateTime::currentDateTime()});
        record.from = earlier;
        QVERIFY(FileMoves::move(earlier, staged).ok());
        if (state != u"back, unnoted")
            record.fresh = FileMoves::identity(staged);
        if (state == u"back, exchanged")
            QVERIFY(FileMoves::exchange(staged, record.target).ok());
    } else {
        const QString fresh = bundleOf(dir.filePath(u"new"_s), u"2.1"_s);
        QVERIFY(FileMoves::move(fresh, staged).ok());
        record.fresh = FileMoves::identity(staged);
        if (state.startsWith(u"exchanged"_s) || state == u"live")
            QVERIFY(FileMoves::exchange(staged, record.target).ok());
    }
    QVERIFY(ledger.write(record).ok());
    std::optional<ProcessLock> live;
    if (state == u"live") {
        auto claimed = ledger.claim(u"orvane"_s);
        QVERIFY(claimed && claimed.value());
        live = std::move(claimed).value();
    }

    const QStringList done = Leftovers(places, trash).clear();

    QCOMPARE(versionAt(places.applications + u"/Orvane.app"_s), placed.isEmpty() ? std::nullopt : std::optional(placed));
    QStringList inTrash;
    for (const QString& name : entries(trash.folder()))
        inTrash.append(versionAt(trash.folder() + u'/' + name).value_or(u"?"_s));
    QCOMPARE(inTrash, trashed);
    // Whatever went to the Trash names the app's own place, and every item
    // it lists has its record: none taken out, none left without one.
    QCOMPARE(trash.places, QStringList(trash.trashed.size(), places.applications + u"/Orvane.app"_s));
    QCOMPARE(trash.items().size(), trashed.size());
    for (const TrashedItem& item : trash.items())
        QCOMPARE(item.place, places.applications + u"/Orvane.app"_s);
    QCOMPARE(ledger.recorded(), recordKept ? QStringList{u"orvane"_s} : QStringList());
    if (state == u"live") {
        // Not a thing of a running install is touched.
        QCOMPARE(done, QStringList());
        QCOMPARE(versionAt(staged), std::optional(u"2.0"_s));
        QVERIFY(QFileInfo::exists(record.work + u"/x"_s));
        return;
    }
    QVERIFY(!QFileInfo::exists(record.work));
    if (recordKept) {
        // The replaced copy the Trash refused waits where the record names it, whole.
        QCOMPARE(versionAt(staged), std::optional(u"2.0"_s));
        return;
    }
    QCOMPARE(entries(places.applications), QStringList{u"Orvane.app"_s});
    QVERIFY(!done.isEmpty());
}

// Work folders that no record names go when their own lock is free; one
// whose lock is held (an install that keeps its records elsewhere), one that
// a live install's record names, and one without a lock file stay.
void TestLeftovers::workFoldersWithoutARecord()
{
    QTemporaryDir dir;
    ownRuntimeFolder(dir);
    const Places places = placesIn(dir);
    FakeTrash trash(dir.filePath(u"Trash"_s));
    const InstallLedger ledger(places);
    const QString orphan = places.temp + u"/VarnFenn-0F0F0F0F-0000-4000-8000-00000000000A"_s;
    const QString live = places.temp + u"/VarnFenn-0F0F0F0F-0000-4000-8000-00000000000B"_s;
    const QString elsewhere = places.temp + u"/VarnFenn-0F0F0F0F-0000-4000-8000-00000000000C"_s;
    const QString lockless = places.temp + u"/VarnFenn-0F0F0F0F-0000-4000-8000-00000000000D"_s;
    const QString other = places.temp + u"/not-ours"_s;
    for (const QString& folder : {orphan, live, elsewhere, lockless, other})
        QVERIFY(QDir().mkpath(folder + u"/x/deep"_s));
    for (const QString& folder : {orphan, live}) {
        QFile lockFile(WorkFolder::lockIn(folder));
        QVERIFY(lockFile.open(QIODevice::WriteOnly));
    }
    auto held = ProcessLock::tryTake(WorkFolder::lockIn(elsewhere));
    QVERIFY(held && held.value());
    QVERIFY(ledger.write({.id = u"kestrum"_s, .work = live}).ok());
    auto claimed = ledger.claim(u"kestrum"_s);
    QVERIFY(claimed && claimed.value());
    // A record that can't be read is no install's: it goes.
    QVERIFY(QDir().mkpath(ledger.records()));
    QFile broken(ledger.records() + u"/lunavo.json"_s);
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("{\"id\": \"lunavo\", \"work\": 7");
    broken.close();

    Leftovers(places, trash).clear();

    QVERIFY(!QFileInfo::exists(orphan));
    QVERIFY(QFileInfo::exists(live + u"/x/deep"_s));
    QVERIFY(QFileInfo::exists(elsewhere + u"/x/deep"_s));
    QVERIFY(QFileInfo::exists(lockless + u"/x/deep"_s));
    QVERIFY(QFileInfo::exists(other));
    QCOMPARE(ledger.recorded(), QStringList{u"kestrum"_s});
}

VF_TEST_GUILESS_MAIN(TestLeftovers)
#include "TestLeftovers.moc"
