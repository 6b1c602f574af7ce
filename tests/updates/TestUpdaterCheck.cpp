// The update check: fetching and verifying the list, the freshness rule, the
// published state, and which release counts as newer.

#include "ReservedPort.h"
#include "PostedEvents.h"
#include "Rig.h"

#include "catalogue/Fenn.h"
#include "catalogue/Varn.h"
#include "fennkit/Updates.h"

#include "TestMain.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

// QtTest carries column values as meta types, and the tables below have optional strings as
// columns. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The list most of these tests publish, differing only in its stamp. Orvane 2.1 build 210 and Varn
// Fenn 1.2 build 12 are the figures the version tables are measured against.
Manifest listIssued(const std::string& issued)
{
    // The digest has a proper length but belongs to no file: these tests fetch the list and no
    // archives.
    Release orvane{.version = "2.1", .build = "210", .url = "https://localhost/releases/Orvane-2.1.zip", .size = 10,
                   .sha256 = std::string(64, 'a'), .bundleID = "com.varnfenn.Orvane", .minMacOS = 14, .notes = "n"};
    Release fenn = orvane;
    fenn.version = "1.2";
    fenn.build = "12";
    fenn.bundleID = "com.varnfenn.VarnFenn";
    Release kestrum = orvane;
    kestrum.bundleID = "com.varnfenn.Kestrum";
    // High enough that the row "needs a later system" gets no offer, though Kestrum is in the list
    // and not installed.
    kestrum.minMacOS = 27;
    return Manifest{.issued = issued, .apps = {{"orvane", orvane}, {"varnfenn", fenn}, {"kestrum", kestrum}}};
}

} // namespace

// One site serves the whole class, while QtTest calls init() before each data row, which empties
// the site's changes, builds a new Rig and publishes a good list. A test then alters the site,
// runs check() to its end through finish() and reads the updater's state. A change to the site has
// to come before the check that should meet it.
class TestUpdaterCheck : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void outcomes_data();
    void outcomes();
    void unreachable();
    void olderListRefusedEarlierKept();
    void equalStampAcceptedClearsProblem();
    void failedCheckKeepsList();
    void stale_data();
    void stale();
    void firstCheckAndTimer();
    void deferredBeginCountsOnce();
    void newer_data();
    void newer();
    void newerForCatalogueEntry();
    void fennUpdate_data();
    void fennUpdate();

private:
    UpdateSite site_;
    // Built from site_ and declared after it, so it is destroyed first.
    std::unique_ptr<Rig> rig_;
};

void TestUpdaterCheck::initTestCase()
{
    QVERIFY(site_.start());
}

void TestUpdaterCheck::init()
{
    QVERIFY(site_.reset());
    // A new Rig for each row: a stamp left in the preferences by one row would make the next
    // refuse its list as too old.
    rig_ = std::make_unique<Rig>(site_);
    site_.publish(listIssued("2025-03-01T10:00:00Z"));
}

void TestUpdaterCheck::outcomes_data()
{
    // The words in this column are matched by outcomes(), which changes the site accordingly.
    // "none" matches nothing there and leaves the list that init() published.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("problem"); // empty: accepted
    const QString host = u"localhost"_s;
    QTest::newRow("signed by the primary key") << u"none"_s << QString();
    QTest::newRow("signed by the backup key") << u"backup"_s << QString();
    QTest::newRow("signature missing (404)") << u"no signature"_s << host + u" didn't hand over the update list."_s;
    QTest::newRow("list answered 500") << u"status 500"_s << host + u" didn't hand over the update list."_s;
    QTest::newRow("list over 4 MiB") << u"huge"_s << host + u" didn't hand over the update list."_s;
    // The list is signed, but no request leaves the site or HTTPS: a redirect
    // elsewhere is refused, one within the site is followed.
    QTest::newRow("list redirected to another host") << u"offsite redirect"_s
                                                     << host + u" didn't hand over the update list."_s;
    // The list itself arrives here, so this row shows that the signature's request keeps to the
    // same rule as the list's.
    QTest::newRow("signature redirected to plain http") << u"http redirect"_s
                                                        << host + u" didn't hand over the update list."_s;
    QTest::newRow("list moved within the site") << u"moved"_s << QString();
    // The signature is a good one, but for the list of March, while the site hands out the list of
    // September.
    QTest::newRow("signature of other bytes") << u"other bytes"_s
                                              << u"The update list from localhost isn't signed right, so nothing from it is installed."_s;
    QTest::newRow("signature not Base64") << u"not base64"_s
                                          << u"The update list from localhost isn't signed right, so nothing from it is installed."_s;
}

void TestUpdaterCheck::outcomes()
{
    QFETCH(QString, change);
    QFETCH(QString, problem);
    const Manifest list = listIssued("2025-03-01T10:00:00Z");
    if (change == u"backup")
        site_.publish(list, UpdateSite::Key::Backup);
    if (change == u"no signature")
        site_.remove(u"/updates/manifest.json.sig"_s);
    if (change == u"status 500")
        QVERIFY(site_.fault({{u"path"_s, u"/updates/manifest.json"_s}, {u"kind"_s, u"status"_s}, {u"status"_s, 500}}));
    const QString port = QString::number(site_.port());
    // The same server and port under another host name, so the name alone makes the address off
    // site.
    if (change == u"offsite redirect")
        QVERIFY(site_.fault({{u"path"_s, u"/updates/manifest.json"_s}, {u"kind"_s, u"redirect"_s},
                             {u"location"_s, u"https://127.0.0.1:"_s + port + u"/updates/manifest.json"_s}}));
    if (change == u"http redirect")
        QVERIFY(site_.fault({{u"path"_s, u"/updates/manifest.json.sig"_s}, {u"kind"_s, u"redirect"_s},
                             {u"status"_s, 301},
                             {u"location"_s, u"http://localhost:"_s + port + u"/updates/manifest.json.sig"_s}}));
    if (change == u"moved") {
        // Encoded from the same list, so the signature still published under the old name fits
        // these bytes too.
        site_.put(u"/updates/moved.json"_s, QByteArray::fromStdString(Updates::encode(list)));
        QVERIFY(site_.fault({{u"path"_s, u"/updates/manifest.json"_s}, {u"kind"_s, u"redirect"_s},
                             {u"location"_s, u"/updates/moved.json"_s}}));
    }
    // That is 4194305 bytes, one more than 4 MiB.
    if (change == u"huge")
        site_.put(u"/updates/manifest.json"_s, QByteArray(4 * 1024 * 1024 + 1, ' '));
    // Only the list is replaced. The signature from init() stays and now covers other bytes.
    if (change == u"other bytes")
        site_.put(u"/updates/manifest.json"_s, QByteArray::fromStdString(Updates::encode(listIssued("2025-09-09T00:00:00Z"))));
    if (change == u"not base64")
        site_.publish(list, UpdateSite::Key::Primary, "not base64 at all!");

    auto updater = rig_->updater();
    QSignalSpy lastCheck(updater.get(), &Updater::lastCheckChanged);
    QVERIFY(finish(updater->check()));
    // A failed check ends like a good one, with one signal and the clock's time as the last check.
    QCOMPARE(lastCheck.count(), 1);
    QCOMPARE(updater->lastCheck(), std::optional(rig_->clock));
    if (problem.isEmpty()) {
        QCOMPARE(updater->problem(), std::nullopt);
        QCOMPARE(updater->manifest(), std::optional(list));
        // The stamp is stored only once a list is accepted. If a refused list left its stamp, a
        // later good list could be turned away as older.
        QCOMPARE(rig_->preferences.value(u"manifestIssued"_s).toString(), u"2025-03-01T10:00:00Z"_s);
    } else {
        QCOMPARE(updater->problem(), std::optional(problem));
        // This updater held no list before, so a refusal leaves it with none. What happens to a
        // list already held is tested in failedCheckKeepsList().
        QCOMPARE(updater->manifest(), std::nullopt);
        QVERIFY(!rig_->preferences.contains(u"manifestIssued"_s));
    }
}

void TestUpdaterCheck::unreachable()
{
    Updater::Setup setup = rig_->setup();
    // Declared before the updater, so the port stays reserved for as long as the updater could
    // connect to it.
    const ReservedPort nobody; // refuses every connection
    QVERIFY2(nobody.isValid(), qPrintable(nobody.error()));
    setup.site.baseURL = nobody.url();
    Updater updater(std::move(setup));
    QVERIFY(finish(updater.check()));
    QCOMPARE(updater.problem(), std::optional(u"Couldn't reach localhost to look for updates."_s));
    QCOMPARE(updater.manifest(), std::nullopt);
    // An attempt that reached nobody still counts as a check, with its time recorded.
    QVERIFY(updater.lastCheck().has_value());
}

void TestUpdaterCheck::olderListRefusedEarlierKept()
{
    auto updater = rig_->updater();
    site_.publish(listIssued("2025-03-02T00:00:00Z"));
    QVERIFY(finish(updater->check()));
    QCOMPARE(updater->problem(), std::nullopt);

    // One second older than the list accepted before, which is enough to be refused.
    site_.publish(listIssued("2025-03-01T23:59:59Z"));
    QVERIFY(finish(updater->check()));
    QCOMPARE(updater->problem(),
             std::optional(u"The update list from localhost is older than one this Mac already had, so it is ignored."_s));
    // The refusal touches neither the list in use nor the stored stamp.
    QCOMPARE(updater->manifest()->issued, "2025-03-02T00:00:00Z");
    QCOMPARE(rig_->preferences.value(u"manifestIssued"_s).toString(), u"2025-03-02T00:00:00Z"_s);

    // The stamp survives the updater: a new one refuses the older list too.
    auto next = rig_->updater();
    QVERIFY(finish(next->check()));
    QVERIFY(next->problem().has_value());
    // The new updater starts with no list of its own and only the stored stamp to compare with, so
    // after the refusal it has nothing to offer.
    QCOMPARE(next->manifest(), std::nullopt);
}

void TestUpdaterCheck::equalStampAcceptedClearsProblem()
{
    // The stored stamp equals the one of the list that init() published, so a list as old as the
    // last one has to pass. Only an older one is refused.
    rig_->preferences.setValue(u"manifestIssued"_s, u"2025-03-01T10:00:00Z"_s);
    auto updater = rig_->updater();
    // Without its signature the list fails, which gives the second check a problem to clear.
    site_.remove(u"/updates/manifest.json.sig"_s);
    QVERIFY(finish(updater->check()));
    QVERIFY(updater->problem().has_value());

    site_.publish(listIssued("2025-03-01T10:00:00Z"));
    // Made after the failed check, so it counts the clearing alone.
    QSignalSpy problem(updater.get(), &Updater::problemChanged);
    QVERIFY(finish(updater->check()));
    QCOMPARE(problem.count(), 1);
    QCOMPARE(updater->problem(), std::nullopt);
    QCOMPARE(updater->manifest()->issued, "2025-03-01T10:00:00Z");
}

void TestUpdaterCheck::failedCheckKeepsList()
{
    auto updater = rig_->updater();
    QVERIFY(finish(updater->check()));
    const auto held = updater->manifest();
    QVERIFY(held.has_value());
    // "AAAA" decodes as Base64 but is no signature of this list. The list is newer than the one
    // held, so its age can't be what turns it away.
    site_.publish(listIssued("2025-04-01T00:00:00Z"), UpdateSite::Key::Primary, "AAAA");
    // Moved on so that the last check's time can be told from the first one's.
    rig_->clock = rig_->clock.addSecs(10);
    QVERIFY(finish(updater->check()));
    QCOMPARE(updater->manifest(), held);
    QCOMPARE(updater->lastCheck(), std::optional(rig_->clock));
}

void TestUpdaterCheck::stale_data()
{
    QTest::addColumn<int>("secondsLater"); // -1: no check finished yet
    QTest::addColumn<bool>("checks");
    // With no check finished there is no time to measure from, and that counts as stale.
    QTest::newRow("before any check") << -1 << true;
    QTest::newRow("3599 s after") << 3599 << false;
    // The limit itself is still fresh: after exactly 3600 s nothing is fetched, after 3601 s the
    // list is.
    QTest::newRow("3600 s after") << 3600 << false;
    QTest::newRow("3601 s after") << 3601 << true;
}

void TestUpdaterCheck::stale()
{
    QFETCH(int, secondsLater);
    QFETCH(bool, checks);
    auto updater = rig_->updater();
    if (secondsLater >= 0)
        QVERIFY(finish(updater->check()));
    // The first check has made a request of its own in the later rows, so the count is compared
    // with this one and not with zero.
    const int before = site_.requests(u"/updates/manifest.json"_s).size();
    // The row without a check has -1 here, which must not turn the clock back.
    rig_->clock = rig_->clock.addSecs(std::max(secondsLater, 0));

    // Ready before checkIfStale() is called, so the end of the check it starts can't be missed.
    QSignalSpy lastCheck(updater.get(), &Updater::lastCheckChanged);
    // The call answers at once whether it started a check. The check itself is still running then,
    // hence the wait below.
    QCOMPARE(updater->checkIfStale(), checks);
    if (checks) {
        QVERIFY(lastCheck.wait(20000));
        QCOMPARE(updater->lastCheck(), std::optional(rig_->clock));
    }
    QCOMPARE(site_.requests(u"/updates/manifest.json"_s).size(), before + (checks ? 1 : 0));
}

void TestUpdaterCheck::firstCheckAndTimer()
{
    // With true the updater starts checking by itself: no check() is called in this test.
    auto updater = rig_->updater(true);
    QSignalSpy lastCheck(updater.get(), &Updater::lastCheckChanged);
    QVERIFY(lastCheck.wait(20000));
    QVERIFY(updater->manifest().has_value());
    const QList<QTimer*> timers = updater->findChildren<QTimer*>();
    QCOMPARE(timers.size(), 1);
    // Six hours: 21600 s, in milliseconds as QTimer counts them.
    QCOMPARE(timers[0]->interval(), 21600 * 1000);
    QVERIFY(timers[0]->isActive());
    QVERIFY(!timers[0]->isSingleShot());
}

void TestUpdaterCheck::deferredBeginCountsOnce()
{
    const QString manifest = u"/updates/manifest.json"_s;
    const int before = site_.requests(manifest).size();
    auto updater = rig_->updater(false);
    QSignalSpy lastCheck(updater.get(), &Updater::lastCheckChanged);
    // Events posted while the updater was built have run by now, and still there is no timer:
    // checking waits for beginChecking().
    QVERIFY(deliverPosted());
    QVERIFY(updater->findChildren<QTimer*>().isEmpty());

    updater->beginChecking();
    updater->beginChecking(); // the window's first frame and the fallback both call it
    QVERIFY(lastCheck.wait(20000));
    // The second call must not add a timer, or the site would be asked twice in each interval.
    QCOMPARE(updater->findChildren<QTimer*>().size(), 1);
    // One check more, asked for after that one ended: a check started on its
    // own, or a second one at the second call, would have made its request
    // before this one's ends, so the site counts exactly two.
    updater->check();
    QTRY_COMPARE_WITH_TIMEOUT(lastCheck.size(), 2, 20000);
    QCOMPARE(site_.requests(manifest).size(), before + 2);
}

void TestUpdaterCheck::newer_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<std::optional<QString>>("version");
    QTest::addColumn<std::optional<QString>>("build");
    QTest::addColumn<bool>("offered");
    // A typed empty value, because QtTest wants each cell to have exactly the type of its column
    // and std::nullopt has a type of its own.
    const std::optional<QString> none;
    QTest::newRow("not installed") << u"orvane"_s << none << none << true;
    // The version decides before the build does: 2.0 is older than 2.1 although its build 300 is
    // above 210. In the row for 2.2 it is the other way round, with build 1.
    QTest::newRow("older version") << u"orvane"_s << std::optional(u"2.0"_s) << std::optional(u"300"_s) << true;
    // With equal versions the build decides, and 209 is below 210.
    QTest::newRow("same version, older build") << u"orvane"_s << std::optional(u"2.1"_s) << std::optional(u"209"_s) << true;
    QTest::newRow("same version and build") << u"orvane"_s << std::optional(u"2.1"_s) << std::optional(u"210"_s) << false;
    QTest::newRow("installed is newer") << u"orvane"_s << std::optional(u"2.2"_s) << std::optional(u"1"_s) << false;
    QTest::newRow("not in the list") << u"lunavo"_s << none << none << false;
    QTest::newRow("needs a later system") << u"kestrum"_s << none << none << false;
}

void TestUpdaterCheck::newer()
{
    QFETCH(QString, id);
    QFETCH(std::optional<QString>, version);
    QFETCH(std::optional<QString>, build);
    QFETCH(bool, offered);
    auto updater = rig_->updater();
    // Without a list nothing counts as newer, whatever is installed.
    QCOMPARE(updater->newer(id, version, build), std::nullopt); // no list yet
    QVERIFY(finish(updater->check()));
    const auto release = updater->newer(id, version, build);
    QCOMPARE(release.has_value(), offered);
    if (offered)
        QCOMPARE(*release, updater->manifest()->apps.at(id.toStdString()));
}

void TestUpdaterCheck::newerForCatalogueEntry()
{
    // The tests take catalogue[0] for Orvane, so they depend on the order in which Varn::all()
    // returns its entries.
    const QList<Varn> catalogue = Varn::all({.orvane = Rig::bundleIDs(),
                                             .kestrum = {u"com.varnfenn.Kestrum"_s},
                                             .lunavo = {u"com.varnfenn.Lunavo"_s}});
    auto updater = rig_->updater();
    QVERIFY(finish(updater->check()));
    Fenn fenn(catalogue, rig_->workspace);
    // Not installed: the listed release, whatever its version.
    QCOMPARE(updater->newer(catalogue[0], fenn), std::optional(updater->manifest()->apps.at("orvane")));

    const QString bundle = rig_->installed(u"2.1"_s, u"210"_s);
    rig_->workspace.locations.insert(Rig::bundleID(), {bundle});
    // The model was built before the copy was there, so it has to look again before newer() can
    // compare with it.
    fenn.reload();
    QVERIFY(fenn.installed().contains(u"orvane"_s));
    QCOMPARE(updater->newer(catalogue[0], fenn), std::nullopt);
}

void TestUpdaterCheck::fennUpdate_data()
{
    QTest::addColumn<std::optional<QString>>("version");
    QTest::addColumn<std::optional<QString>>("build");
    QTest::addColumn<bool>("offered");
    // The list holds Varn Fenn 1.2 build 12, so the same pair gives no update and build 11 does.
    QTest::newRow("same as running") << std::optional(u"1.2"_s) << std::optional(u"12"_s) << false;
    QTest::newRow("older build") << std::optional(u"1.2"_s) << std::optional(u"11"_s) << true;
    // A running copy that can't say its version is offered the update and not taken for current.
    QTest::newRow("no version in the bundle") << std::optional<QString>() << std::optional<QString>() << true;
}

void TestUpdaterCheck::fennUpdate()
{
    QFETCH(std::optional<QString>, version);
    QFETCH(std::optional<QString>, build);
    QFETCH(bool, offered);
    // Set before the updater is made from the rig.
    rig_->own = {.bundleID = u"com.varnfenn.VarnFenn"_s, .bundlePath = {}, .version = version, .build = build};
    auto updater = rig_->updater();
    QVERIFY(finish(updater->check()));
    QCOMPARE(updater->fennUpdate().has_value(), offered);
}

VF_TEST_GUILESS_MAIN(TestUpdaterCheck)
#include "TestUpdaterCheck.moc"
