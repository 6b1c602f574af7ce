// The install pipeline against the real local site: every failure sentence,
// the steps a card shows, resuming, closing and reopening, the swap.

#include "Rig.h"

#include "BundleMaker.h"
#include "catalogue/Fenn.h"
#include "catalogue/Varn.h"
#include "platform/BundleInfo.h"
#include "updates/InstallLedger.h"

#include "TestMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Every value the job of the app took, nothing where it was removed.
class JobLog {
public:
    // The slot writes into this log, so the log has to be there for as long as jobs change. The
    // updater is the connection's context, which ends the connection along with it.
    JobLog(const Updater& updater, const QString& id)
    {
        // The signal doesn't say whose job changed, so a change to another app's job adds this
        // app's value once more. steps() folds such repeats.
        QObject::connect(&updater, &Updater::jobsChanged, &updater, [this, &updater, id] {
            const auto job = updater.jobs().constFind(id);
            values.append(job == updater.jobs().cend() ? std::nullopt : std::optional(*job));
        });
    }
    // As they came, repeats included. The fractions are read from here, since steps() drops them.
    QList<std::optional<Job>> values;

    // The statuses in order, each once, "(removed)" for a removal.
    QStringList steps() const
    {
        // Only neighbours are folded: A, A, B, A gives A, B, A, so a status that comes back later
        // would show.
        QStringList out;
        for (const auto& value : values) {
            const QString step = value ? value->status : u"(removed)"_s;
            if (out.isEmpty() || out.last() != step)
                out.append(step);
        }
        return out;
    }
};

using BundleMaker::versionAt;

} // namespace

class TestUpdaterInstall : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void failures_data();
    void failures();
    void stepsInOrderReopenedOldInTrash_data();
    void stepsInOrderReopenedOldInTrash();
    void resumesAfterTwoDrops();
    void stalledTransferTimesOutAndResumes();
    void changedFileStartsOver();
    void failedDownloadResumesNextTime_data();
    void failedDownloadResumesNextTime();
    void sameSiteRedirectFollowed();
    void freshInstallGoesToApplications_data();
    void freshInstallGoesToApplications();
    void secondInstallIgnoredWhileOneRuns();
    void failedJobReplacedByNewInstall();
    void selfUpdateSwapsAndRelaunches();
    void updateOfUpToDateAppDoesNothing();
    void updateDoesWhatTheCardOffers();
    void goesBack_data();
    void goesBack();
    void selfGoesBackAndRelaunches();

private:
    // Installs Orvane over the copy at the given path, or as a new app when there is none.
    QCoro::Task<InstallOutcome> installOver(Updater& updater, const Release& release,
                                            const std::optional<QString>& over);

    UpdateSite site_;
    std::unique_ptr<Rig> rig_;
};

void TestUpdaterInstall::initTestCase()
{
    QVERIFY(site_.start());
}

void TestUpdaterInstall::init()
{
    QVERIFY(site_.reset());
    rig_ = std::make_unique<Rig>(site_);
}

// Not a coroutine itself: it hands on the task of install(). A QCoro task runs at once up to its
// first suspension, so the install has already begun when this returns.
QCoro::Task<InstallOutcome> TestUpdaterInstall::installOver(Updater& updater, const Release& release,
                                                  const std::optional<QString>& over)
{
    return updater.install(u"orvane"_s, release, over, Rig::name(), Rig::bundleIDs());
}

// Each row names one fault that failures() sets up, the sentence the card must show, and whether
// the archive's address is asked for at all.
void TestUpdaterInstall::failures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message"); // a trailing "*" matches any end
    QTest::addColumn<bool>("downloads");

    const QString mismatch = u"The download doesn't match the update list. Nothing was changed."_s;
    const QString notTheBuild = u"The download isn't the build the update list names. Nothing was changed."_s;
    const QString badAddress = u"The update list names a bad address."_s;
    // Refused from the list's own words, so no request goes out. The three bad addresses below end
    // the same way.
    QTest::newRow("wrong app") << u"wrong app"_s
                               << u"The update list names the wrong app for Orvane. Nothing was changed."_s << false;
    QTest::newRow("plain http") << u"http"_s << badAddress << false;
    QTest::newRow("other host") << u"other host"_s << badAddress << false;
    QTest::newRow("not an address") << u"not an address"_s << badAddress << false;
    QTest::newRow("404") << u"404"_s << u"The download failed (404)."_s << true;
    QTest::newRow("redirect to another host") << u"offsite redirect"_s << u"The download failed (302)."_s << true;
    QTest::newRow("redirect to plain http") << u"http redirect"_s << u"The download failed (301)."_s << true;
    // Too long, past the listed size, too short or with other contents: the four get one sentence,
    // though they are noticed at different points.
    QTest::newRow("one byte too long") << u"one byte more"_s << mismatch << true;
    QTest::newRow("bytes beyond size") << u"half size"_s << mismatch << true;
    QTest::newRow("one byte short") << u"one byte less"_s << mismatch << true;
    QTest::newRow("digest differs") << u"digest"_s << mismatch << true;
    QTest::newRow("not a zip") << u"not a zip"_s << u"The download didn't pass ditto. Nothing was changed."_s << true;
    QTest::newRow("folder instead of the bundle") << u"folder"_s << notTheBuild << true;
    QTest::newRow("wrong version") << u"version"_s << notTheBuild << true;
    QTest::newRow("wrong build") << u"build"_s << notTheBuild << true;
    // The older identifier is good enough to find a copy that is running, as
    // stepsInOrderReopenedOldInTrash() shows, but a download has to carry the one the release
    // names.
    QTest::newRow("legacy identifier inside") << u"identifier"_s << notTheBuild << true;
    QTest::newRow("seal broken") << u"seal"_s << u"The download didn't pass codesign. Nothing was changed."_s << true;
    QTest::newRow("app stays open") << u"stays open"_s
                                    << u"Orvane stayed open, so it wasn't updated. Quit it and press Update again."_s << true;
    // What follows the colon is the platform's wording, so only the start of the sentence is
    // compared.
    QTest::newRow("four drops") << u"four drops"_s << u"Couldn't update Orvane: *"_s << true;
    // The new copy changed places with the old one, which the Trash then
    // refused: they change back, so the place holds what the sentence says.
    QTest::newRow("Trash out of reach") << u"trash"_s << u"Couldn't update Orvane: The Trash is out of reach."_s << true;
    // Found out before the download, so nothing is requested. The end of the sentence is left open
    // because it gives an amount.
    QTest::newRow("no free space") << u"space"_s << u"There isn't enough free space to install Orvane: it needs *"_s
                                   << false;
    QTest::newRow("installing in another process") << u"locked"_s
                                                   << u"Orvane is being installed by another Varn Fenn right now. "
                                                      u"Nothing was changed."_s
                                                   << false;
}

void TestUpdaterInstall::failures()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    QFETCH(bool, downloads);
    const QString path = u"/releases/Orvane-2.1.zip"_s;
    const QString port = QString::number(site_.port());
    // The hook gets the path of the finished bundle and can change it before it is packed.
    const auto archiveWith = [this](const QString& id, const QString& version, const QString& build,
                                    const std::function<void(const QString&)>& hook = {}) {
        return rig_->archive(id, version, build, hook);
    };
    const QByteArray good = archiveWith(Rig::bundleID(), u"2.1"_s, u"210"_s);
    // release() also puts the archive on the site, with a size and digest that fit it. Each fault
    // below then spoils one thing about an install that would otherwise work.
    Release release = rig_->release(good);

    if (fault == u"wrong app")
        release.bundleID = "com.other.Orvane";
    // The server and path stay right, and only the scheme is wrong. The next one changes only the
    // host name.
    if (fault == u"http")
        release.url = "http://localhost:" + port.toStdString() + path.toStdString();
    if (fault == u"other host")
        release.url = "https://127.0.0.1:" + port.toStdString() + path.toStdString();
    // A host name can't contain a space, so this doesn't parse as an address.
    if (fault == u"not an address")
        release.url = "https://local host/x.zip";
    if (fault == u"404")
        site_.remove(path);
    // No status is given here, and the sentence expected for it says 302. The redirect to plain
    // http sets 301 itself, so both codes are covered.
    if (fault == u"offsite redirect")
        QVERIFY(site_.fault({{u"path"_s, path}, {u"kind"_s, u"redirect"_s},
                             {u"location"_s, u"https://127.0.0.1:"_s + port + path}}));
    if (fault == u"http redirect")
        QVERIFY(site_.fault({{u"path"_s, path}, {u"kind"_s, u"redirect"_s}, {u"status"_s, 301},
                             {u"location"_s, u"http://localhost:"_s + port + path}}));
    // The release keeps the size and digest of the good archive, so the extra byte makes the
    // download one too long.
    if (fault == u"one byte more")
        site_.put(path, good + 'x');
    if (fault == u"half size") {
        // The site goes on past the listed size and then holds the line for a
        // minute: reading to the end before comparing would wait that long.
        release.size = good.size() / 2;
        // The stall begins one byte past the listed size, so that byte is the first sign of a
        // mismatch and the last thing to arrive for a minute.
        QVERIFY(site_.fault({{u"path"_s, path}, {u"kind"_s, u"stall"_s}, {u"ms"_s, 60000},
                             {u"after"_s, qint64(release.size) + 1}}));
    }
    if (fault == u"one byte less")
        site_.put(path, good.chopped(1));
    // The size still fits, so the download runs to its end and only the digest tells.
    if (fault == u"digest")
        release.sha256 = std::string(64, '0');
    // The release is made from these bytes, so size and digest agree and the download passes its
    // check. Unpacking is the first step that can fail.
    if (fault == u"not a zip")
        release = rig_->release(QByteArray(5000, 'z'));
    // Dropping the last four characters turns Orvane.app into Orvane, a plain folder with the
    // bundle's contents.
    if (fault == u"folder")
        release = rig_->release(archiveWith(Rig::bundleID(), u"2.1"_s, u"210"_s, [](const QString& bundle) {
            QDir().rename(bundle, bundle.chopped(4));
        }));
    // The release made here still names 2.1 build 210, so the archive is intact but holds another
    // version than the list promises. The next fault does the same with the build.
    if (fault == u"version")
        release = rig_->release(archiveWith(Rig::bundleID(), u"2.0"_s, u"210"_s));
    if (fault == u"build")
        release = rig_->release(archiveWith(Rig::bundleID(), u"2.1"_s, u"209"_s));
    if (fault == u"identifier")
        release = rig_->release(archiveWith(u"com.orvane.Orvane"_s, u"2.1"_s, u"210"_s));
    // A file added after the bundle was made, while identifier, version and build still match, so
    // the check of the seal is the first to object.
    if (fault == u"seal")
        release = rig_->release(archiveWith(Rig::bundleID(), u"2.1"_s, u"210"_s, [](const QString& bundle) {
            QFile tampered(bundle + u"/Contents/Resources/tampered"_s);
            QVERIFY(tampered.open(QIODevice::WriteOnly));
        }));
    if (fault == u"stays open") {
        // The path isn't the one of the installed copy, so the running app is recognised by its
        // identifier.
        rig_->running.apps = {{.pid = 41, .bundleID = Rig::bundleID(), .bundlePath = u"/x/Orvane.app"_s}};
        rig_->running.quitsAfterPolls = -1;
    }
    // Four drops use up the first attempt and all three retries. One fewer and the last attempt
    // would succeed.
    if (fault == u"four drops")
        QVERIFY(site_.fault({{u"path"_s, path}, {u"kind"_s, u"drop"_s}, {u"after"_s, 20000}, {u"times"_s, 4}}));
    if (fault == u"trash")
        rig_->trash.fails = true;
    // 2 to the power of 60 bytes, about a million terabytes, more than the disk of a test machine
    // has free.
    if (fault == u"space")
        release.size = qint64(1) << 60;
    // Held as another process would hold it: the lock is the file's, not the process's.
    std::optional<ProcessLock> otherInstall;
    if (fault == u"locked") {
        auto claimed = InstallLedger(rig_->places).claim(u"orvane"_s);
        // Two answers in one: the claim itself went through, and it obtained the lock.
        QVERIFY(claimed && claimed.value());
        // Moved to the variable outside the block, which keeps the lock until the test ends. Left
        // in claimed, it would be let go at the closing brace, before the install tries it.
        otherInstall = std::move(claimed).value();
    }

    // The copy to be replaced. After each failure it must still be there as version 2.0.
    const QString old = rig_->installed(u"2.0"_s, u"200"_s);
    auto updater = rig_->updater();
    const QDateTime start = rig_->clock;
    QElapsedTimer took;
    took.start();
    InstallOutcome outcome;
    QVERIFY(finish(installOver(*updater, release, old), &outcome));
    // The site holds the line for 60 s, so ending within 20 s means the transfer was cut off at
    // the surplus byte. This is real time, not the Rig's clock.
    if (fault == u"half size")
        QVERIFY2(took.elapsed() < 20000, qPrintable(u"failed after %1 ms"_s.arg(took.elapsed())));

    const Job job = updater->jobs().value(u"orvane"_s);
    // A failed job stays in the list so that the card can show its sentence. One that succeeds is
    // removed.
    QVERIFY(job.failed);
    QCOMPARE(job.fraction, std::nullopt);
    // The star is taken off before comparing. As it counted towards the length, the status must
    // have at least two characters after the fixed part.
    if (message.endsWith(u'*'))
        QVERIFY2(job.status.startsWith(message.chopped(1)) && job.status.size() > message.size(), qPrintable(job.status));
    else
        QCOMPARE(job.status, message);
    // The caller gets the same sentence back, and the platform's words behind
    // it wherever a tool or the system refused.
    const auto* failed = std::get_if<InstallFailed>(&outcome);
    QVERIFY(failed);
    QCOMPARE(failed->sentence, job.status);
    // The faults where ditto, codesign, the network or the Trash gave words of its own. For the
    // others the reason has to be empty, which the comparison below tests in both directions.
    const bool platformSpoke = fault == u"not a zip" || fault == u"seal" || fault == u"four drops" || fault == u"trash";
    if (fault == u"space")
        QVERIFY2(job.status.endsWith(u" Nothing was changed."_s), qPrintable(job.status));
    QVERIFY2(failed->reason.isEmpty() != platformSpoke, qPrintable(failed->reason));
    if (fault == u"seal")
        QCOMPARE(failed->reason, u"a file changed"_s);

    QCOMPARE(rig_->workFolders(), QStringList());
    // The site's own record shows whether the archive was asked for, independent of what the
    // updater says.
    QCOMPARE(!site_.requests(path).isEmpty(), downloads);
    if (fault == u"wrong app")
        QCOMPARE(site_.requests(path).size(), 0);
    // Nothing outside the work folder was touched: no staging left beside
    // the app, and no record of an install left to settle.
    QCOMPARE(versionAt(old), std::optional(u"2.0"_s));
    QCOMPARE(rig_->trash.trashed, QStringList());
    QCOMPARE(rig_->registry.registered, QStringList());
    // Hidden entries are listed too, so a staging folder with a leading dot would be found.
    QCOMPARE(QDir(rig_->places.applications).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{u"Orvane.app"_s});
    QCOMPARE(InstallLedger(rig_->places).recorded(), QStringList());
    // True where the download ran to its end. Redirects, the 404, the drops and the two overlong
    // transfers stop earlier, and the rows without a download don't start one.
    const bool checked = downloads && !fault.contains(u"redirect") && fault != u"404" && fault != u"four drops"
                         && fault != u"half size" && fault != u"one byte more";
    // A wrong digest or a missing byte is noticed only at the end of the download, but still
    // before the archive is unpacked.
    if (!checked || fault == u"digest" || fault == u"one byte less")
        QCOMPARE(rig_->zip.calls.load(), 0); // the archive never went further
    if (fault == u"stays open") {
        // Measured on the Rig's clock, which its pauses move on, so ten minutes of waiting don't
        // take ten minutes.
        QVERIFY(start.msecsTo(rig_->clock) > 600000);
        QVERIFY(start.msecsTo(rig_->clock) <= 601000); // given up at the first look past 600 s
        // Asked once and then only watched, over some 1200 looks half a second apart.
        QCOMPARE(rig_->running.quitRequests.size(), 1);
    }
    // Four attempts have three pauses between them, each 3 s longer than the last. After the
    // fourth drop the install gives up without another pause.
    if (fault == u"four drops")
        QCOMPARE(rig_->sleeps, (QList<std::chrono::milliseconds>{3s, 6s, 9s}));
}

// The running copy is asked to quit once and waited for (said so past 4 s),
// reopened after the swap; a copy that wasn't running is neither.
void TestUpdaterInstall::stepsInOrderReopenedOldInTrash_data()
{
    QTest::addColumn<int>("quitsAfterPolls"); // half a second apart; -1: not running
    QTest::addColumn<QStringList>("steps");

    const QString downloading = u"Downloading Orvane 2.1\u2026"_s;
    const QString checking = u"Checking the download\u2026"_s;
    const QString closing = u"Closing Orvane\u2026"_s;
    const QString waiting = u"Waiting for Orvane to close: finish or stop what it's doing, then quit it."_s;
    const QString installing = u"Installing Orvane 2.1\u2026"_s;
    const QString removed = u"(removed)"_s;
    // 10 looks at half a second are 5 s, past the 4 s after which the card says that it waits.
    QTest::newRow("quits after 5 s: waited for") << 10
                                                << QStringList{downloading, checking, closing, waiting, installing, removed};
    // 7 looks are 3.5 s, so the app is gone before the card would speak of waiting.
    QTest::newRow("quits within 4 s: never waits") << 7
                                                   << QStringList{downloading, checking, closing, installing, removed};
    QTest::newRow("not running: not closed, not opened") << -1
                                                         << QStringList{downloading, checking, installing, removed};
}

void TestUpdaterInstall::stepsInOrderReopenedOldInTrash()
{
    QFETCH(int, quitsAfterPolls);
    QFETCH(QStringList, steps);
    const bool running = quitsAfterPolls >= 0;
    const Release release = rig_->release(rig_->archive(Rig::bundleID(), u"2.1"_s, u"210"_s));
    const QString old = rig_->installed(u"2.0"_s, u"200"_s);
    if (running) {
        // The running copy has the app's older identifier. It is still asked to quit, because the
        // install goes by the whole list of Rig::bundleIDs().
        rig_->running.apps = {{.pid = 41, .bundleID = u"com.orvane.Orvane"_s, .bundlePath = old}};
        rig_->running.quitsAfterPolls = quitsAfterPolls;
    }
    // While the app closes, the verified bundle waits in the work folder:
    // no other user may reach it there.
    QStringList workModes;
    // Runs during the pauses between looks at the closing app, when the download has been checked
    // and the swap hasn't begun.
    rig_->duringSleep = [this, &workModes] {
        // Qt keeps the permissions of user, group and others in one hexadecimal digit each. The
        // mask drops a fourth digit, for the file's owner, and base 16 prints the rest like the
        // usual octal mode: 700 is everything for the user and nothing for anyone else.
        for (const QString& name : rig_->workFolders())
            workModes.append(QString::number(QFileInfo(rig_->places.temp + u'/' + name).permissions() & 0x0777, 16));
    };
    auto updater = rig_->updater();
    // Connected before the install starts, because the first status is set before install()
    // returns.
    JobLog log(*updater, u"orvane"_s);
    InstallOutcome outcome;
    QVERIFY(finish(installOver(*updater, release, old), &outcome));
    if (running) {
        // Without this, a run that didn't pause would pass the comparison below with two empty
        // lists.
        QVERIFY(!workModes.isEmpty());
        QCOMPARE(workModes, QStringList(workModes.size(), u"700"_s));
    }

    const auto* installed = std::get_if<AppInstalled>(&outcome);
    QVERIFY(installed);
    // The new version takes the old one's place and path, so the Dock and other references to it
    // still hold.
    QCOMPARE(installed->where, old);
    QCOMPARE(installed->version, u"2.1"_s);
    QCOMPARE(log.steps(), steps);
    // The fraction: 0 first, rising, 1 last, and only while downloading.
    QList<double> fractions;
    for (const auto& value : log.values) {
        if (value && value->fraction)
            fractions.append(*value->fraction);
        // Checked both ways: each downloading status has a fraction, and no other status has one.
        if (value)
            QCOMPARE(value->fraction.has_value(), value->status.startsWith(u"Downloading"_s));
    }
    // At least two, so that the 0 and the 1 below can't be the same entry.
    QVERIFY(fractions.size() >= 2);
    QCOMPARE(fractions.first(), 0.0);
    QCOMPARE(fractions.last(), 1.0);
    // Equal neighbours pass, so a repeated value is no error, but a step back is. A resumed
    // transfer must not start again at 0.
    QVERIFY(std::is_sorted(fractions.cbegin(), fractions.cend()));
    for (const auto& value : log.values)
        QVERIFY(!value || !value->failed);

    QCOMPARE(updater->jobs(), Jobs());
    QCOMPARE(versionAt(old), std::optional(u"2.1"_s));
    QCOMPARE(rig_->trash.trashed.size(), 1);
    // Recorded with the app's own place, not the private folder it left from.
    QCOMPARE(rig_->trash.places, QStringList{old});
    // The old copy went to the Trash whole: its version can still be read there.
    QCOMPARE(versionAt(rig_->trash.folder() + u"/Orvane.app"_s), std::optional(u"2.0"_s));
    QCOMPARE(rig_->registry.registered, QStringList{old});
    const QList<FakeWorkspace::Opened> reopened{{old, std::nullopt}};
    // The new copy is opened once from the old path if the app was running, and not at all if it
    // wasn't.
    QCOMPARE(rig_->workspace.opened, running ? reopened : QList<FakeWorkspace::Opened>());
    QCOMPARE(rig_->running.quitRequests.size(), running ? 1 : 0);
    QCOMPARE(QDir(rig_->places.applications).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{u"Orvane.app"_s}); // no staging left behind
    QCOMPARE(rig_->workFolders(), QStringList());
}

void TestUpdaterInstall::resumesAfterTwoDrops()
{
    const QString path = u"/releases/Orvane-2.1.zip"_s;
    const Release release = rig_->release(rig_->archive(Rig::bundleID(), u"2.1"_s, u"210"_s));
    // Cuts off the first two answers after 70000 bytes and lets the third through, so the install
    // needs exactly two retries.
    QVERIFY(site_.fault({{u"path"_s, path}, {u"kind"_s, u"drop"_s}, {u"after"_s, 70000}, {u"times"_s, 2}}));
    auto updater = rig_->updater();
    QVERIFY(finish(installOver(*updater, release, std::nullopt)));
    QCOMPARE(updater->jobs(), Jobs());
    // The pause grows by 3 s with each retry. The Rig records these pauses and doesn't sit them
    // out.
    QCOMPARE(rig_->sleeps, (QList<std::chrono::milliseconds>{3s, 6s}));

    const QJsonArray seen = site_.requests(path);
    QCOMPARE(seen.size(), 3);
    QCOMPARE(seen[0][u"status"_s].toInt(), 200);
    // The first request has no Range header, as nothing is held yet, and is answered with 200 and
    // the whole file.
    QVERIFY(seen[0][u"range"_s].isNull());
    for (int i = 1; i < 3; ++i) {
        // 206 means that the site sent only the part asked for.
        QCOMPARE(seen[i][u"status"_s].toInt(), 206);
        QVERIFY(seen[i][u"range"_s].toString().startsWith(u"bytes="_s));
        // If-Range names the version of the file the held bytes came from. A site that has another
        // one by then answers with the whole file instead of a part that wouldn't fit.
        QVERIFY(!seen[i][u"ifRange"_s].toString().isEmpty());
    }
    // Each attempt resumed from what the one before had left.
    QVERIFY(seen[1][u"range"_s].toString() != u"bytes=0-"_s);
    // A different start in the third request shows that the second attempt added bytes of its own
    // before it broke off.
    QVERIFY(seen[2][u"range"_s].toString() != seen[1][u"range"_s].toString());
    QCOMPARE(versionAt(rig_->places.applications + u"/Orvane.app"_s), std::optional(u"2.1"_s));
}

void TestUpdaterInstall::stalledTransferTimesOutAndResumes()
{
    // The site goes silent for 30 s midway; with the no-progress time-out cut
    // to 2 s that attempt ends early and a later one resumes where it stopped.
    const QString path = u"/releases/Orvane-2.1.zip"_s;
    const Release release = rig_->release(rig_->archive(Rig::bundleID(), u"2.1"_s, u"210"_s));
    // The fault is used up by the first request, so the retry is served without a stall.
    QVERIFY(site_.fault({{u"path"_s, path}, {u"kind"_s, u"stall"_s}, {u"ms"_s, 30000}, {u"after"_s, 70000},
                         {u"times"_s, 1}}));
    Updater::Setup setup = rig_->setup();
    // This time-out runs in real time, unlike the pauses between attempts, which is why the test
    // measures with an elapsed timer.
    setup.timing.requestTimeout = 2s;
    Updater updater(std::move(setup));
    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(finish(installOver(updater, release, std::nullopt)));
    // At least the time-out (so the attempt was not ended by a drop), far
    // less than the stall (so it was not waited out).
    QVERIFY2(elapsed.elapsed() >= 2000, "the stalled attempt ended before the time-out");
    QVERIFY2(elapsed.elapsed() < 25000, "the stalled attempt was waited out instead of timed out");
    QCOMPARE(updater.jobs(), Jobs());
    // A time-out is treated like a drop: one pause of 3 s, then the next attempt.
    QCOMPARE(rig_->sleeps, (QList<std::chrono::milliseconds>{3s}));

    // One stalled attempt, then one that resumed from the bytes held.
    const QJsonArray seen = site_.requests(path);
    QCOMPARE(seen.size(), 2);
    // The site notes the fault it applied, which shows that the first attempt met the stall and
    // not some other end.
    QCOMPARE(seen[0][u"fault"_s].toString(), u"stall"_s);
    QCOMPARE(seen[0][u"status"_s].toInt(), 200);
    QCOMPARE(seen[1][u"status"_s].toInt(), 206);
    QVERIFY(seen[1][u"range"_s].toString().startsWith(u"bytes="_s));
    QVERIFY(seen[1][u"range"_s].toString() != u"bytes=0-"_s);
    QCOMPARE(versionAt(rig_->places.applications + u"/Orvane.app"_s), std::optional(u"2.1"_s));
}

void TestUpdaterInstall::changedFileStartsOver()
{
    // The site replaces the file between two attempts: the held bytes belong
    // to the old one, so the site answers the resume with the whole new file.
    const QString path = u"/releases/Orvane-2.1.zip"_s;
    const QByteArray fresh = rig_->archive(Rig::bundleID(), u"2.1"_s, u"210"_s);
    QByteArray stale = fresh;
    // One bit of byte 100 differs. The length stays the same, so the size can't tell the two files
    // apart.
    stale[100] = char(stale[100] ^ 1);
    const Release release = rig_->release(fresh);
    // Comes after release(), which had put the good archive at this address. The release keeps the
    // good archive's digest, so the install can succeed only with the fresh bytes.
    site_.put(path, stale);
    QVERIFY(site_.fault({{u"path"_s, path}, {u"kind"_s, u"drop"_s}, {u"after"_s, 70000}, {u"times"_s, 1}}));
    // The files change places in the pause after the drop, between the first request and the
    // second.
    rig_->duringSleep = [&] { site_.put(path, fresh); };
    auto updater = rig_->updater();
    QVERIFY(finish(installOver(*updater, release, std::nullopt)));
    QCOMPARE(updater->jobs(), Jobs());

    const QJsonArray seen = site_.requests(path);
    QCOMPARE(seen.size(), 2);
    // A resume from the bytes held (what Qt handed over before the drop)...
    QVERIFY(seen[1][u"range"_s].toString().startsWith(u"bytes="_s));
    QVERIFY(seen[1][u"range"_s].toString() != u"bytes=0-"_s);
    // ...answered with the whole new file.
    QCOMPARE(seen[1][u"status"_s].toInt(), 200);
    // Had the held bytes been kept in front of the new file, the size and digest would be wrong
    // and nothing installed. A 200 therefore has to throw them away.
    QCOMPARE(versionAt(rig_->places.applications + u"/Orvane.app"_s), std::optional(u"2.1"_s));
}

void TestUpdaterInstall::failedDownloadResumesNextTime_data()
{
    QTest::addColumn<bool>("changed"); // the site's file changed before the next try
    QTest::newRow("same file: the rest only") << false;
    QTest::newRow("changed file: from the start") << true;
}

void TestUpdaterInstall::failedDownloadResumesNextTime()
{
    // Four attempts break off: the install fails, and what arrived stays in
    // the cache. The next install, with a fresh updater as after a restart,
    // asks for the rest of that file only, unless the site's file changed.
    QFETCH(bool, changed);
    const QString path = u"/releases/Orvane-2.1.zip"_s;
    const QByteArray archive = rig_->archive(Rig::bundleID(), u"2.1"_s, u"210"_s);
    const Release release = rig_->release(archive);
    // The four drops use up the attempts of the first install and leave the site in order for the
    // second.
    QVERIFY(site_.fault({{u"path"_s, path}, {u"kind"_s, u"drop"_s}, {u"after"_s, 50000}, {u"times"_s, 4}}));
    {
        // The block destroys this updater before the next one is made, so whatever the second
        // install resumes from has to come from the disk.
        auto updater = rig_->updater();
        InstallOutcome outcome;
        QVERIFY(finish(installOver(*updater, release, std::nullopt), &outcome));
        QVERIFY(std::holds_alternative<InstallFailed>(outcome));
    }
    const QDir cache(rig_->places.cache + u"/varnfenn/Downloads"_s);
    const QFileInfoList held = cache.entryInfoList({u"*.part"_s}, QDir::Files);
    QCOMPARE(held.size(), 1);
    // The bound works out at 200000 - 196608 = 3392 bytes, a loose floor. The exact size is
    // compared with the site's own count just below.
    QVERIFY2(held[0].size() >= 4 * 50000 - 3 * 65536, QByteArray::number(held[0].size()));
    const qint64 before = site_.bytesSent(path);
    // What the site sent over the four attempts is what lies in the file: no byte was lost at a
    // drop or fetched twice.
    QCOMPARE(before, held[0].size());
    if (changed) {
        // Only the file's time changes, and that is enough for the site to take it for another
        // version. The bytes stay the same, so the full download still fits the digest.
        QFile file(site_.file(path));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime));
    }

    auto updater = rig_->updater();
    QVERIFY(finish(installOver(*updater, release, std::nullopt)));
    QCOMPARE(updater->jobs(), Jobs());
    QCOMPARE(versionAt(rig_->places.applications + u"/Orvane.app"_s), std::optional(u"2.1"_s));
    const QJsonArray seen = site_.requests(path);
    const QJsonObject resumed = seen.last().toObject();
    // Offsets count from 0, so with 3392 bytes held the first one missing is number 3392 and the
    // header reads bytes=3392-.
    QCOMPARE(resumed[u"range"_s].toString(), u"bytes=%1-"_s.arg(held[0].size()));
    QVERIFY(!resumed[u"ifRange"_s].toString().isEmpty());
    // The updater sends the same request in both rows. It is the site that decides between the
    // rest (206) and the whole file (200).
    QCOMPARE(resumed[u"status"_s].toInt(), changed ? 200 : 206);
    // The cost in bytes: the whole archive again if the file changed, otherwise just the part that
    // was missing.
    QCOMPARE(site_.bytesSent(path) - before, changed ? archive.size() : archive.size() - before);
    // Done with once installed.
    QVERIFY2(cache.isEmpty(QDir::Files | QDir::Hidden), qPrintable(cache.entryList(QDir::Files | QDir::Hidden).join(u' ')));
}

void TestUpdaterInstall::sameSiteRedirectFollowed()
{
    const Release release = rig_->release(rig_->archive(Rig::bundleID(), u"2.1"_s, u"210"_s));
    const QString moved = u"/releases/moved.zip"_s;
    // The new location has no host, so it is resolved against the address that redirected and
    // stays within the site.
    QVERIFY(site_.fault({{u"path"_s, moved}, {u"kind"_s, u"redirect"_s}, {u"location"_s, u"/releases/Orvane-2.1.zip"_s}}));
    Release redirected = release;
    // Only the address differs from the good release. Size and digest describe the archive the
    // redirect leads to.
    redirected.url = site_.url(moved).toStdString();
    auto updater = rig_->updater();
    QVERIFY(finish(installOver(*updater, redirected, std::nullopt)));
    QCOMPARE(updater->jobs(), Jobs());
    QCOMPARE(site_.requests(moved).size(), 1);
    QCOMPARE(site_.requests(u"/releases/Orvane-2.1.zip"_s).size(), 1);
}

void TestUpdaterInstall::freshInstallGoesToApplications_data()
{
    QTest::addColumn<bool>("systemFolderWritable");
    QTest::newRow("system folder writable") << true;
    QTest::newRow("system folder out of reach") << false;
}

void TestUpdaterInstall::freshInstallGoesToApplications()
{
    QFETCH(bool, systemFolderWritable);
    Places places = rig_->places;
    // The parent folder doesn't exist either, so the system's Applications folder can't be written
    // to.
    if (!systemFolderWritable)
        places.applications = rig_->dir.path() + u"/missing/Applications"_s;
    // The changed places reach the updater through this workspace, which is declared before the
    // updater and so outlives it.
    FakeWorkspace workspace(places);
    Updater::Setup setup = rig_->setup(&workspace);
    Updater updater(std::move(setup));
    const Release release = rig_->release(rig_->archive(Rig::bundleID(), u"2.1"_s, u"210"_s));
    QVERIFY(finish(installOver(updater, release, std::nullopt)));

    // When the system folder can't be used, the app goes to the Applications folder in the user's
    // home.
    const QString expected = (systemFolderWritable ? places.applications : places.home + u"/Applications"_s)
                             + u"/Orvane.app"_s;
    QCOMPARE(versionAt(expected), std::optional(u"2.1"_s));
    QCOMPARE(rig_->registry.registered, QStringList{expected});
    // Nothing was replaced, so nothing goes to the Trash.
    QCOMPARE(rig_->trash.trashed, QStringList());
}

void TestUpdaterInstall::secondInstallIgnoredWhileOneRuns()
{
    const QString path = u"/releases/Orvane-2.1.zip"_s;
    const Release release = rig_->release(rig_->archive(Rig::bundleID(), u"2.1"_s, u"210"_s));
    // Holds back the first answer for half a second, so the first install is surely still running
    // when the second is asked for.
    QVERIFY(site_.fault({{u"path"_s, path}, {u"kind"_s, u"delay"_s}, {u"ms"_s, 500}, {u"times"_s, 1}}));
    auto updater = rig_->updater();
    QCoro::Task<InstallOutcome> first = installOver(*updater, release, std::nullopt);
    // The task has run up to its wait for the site, so its job is already entered when the second
    // install looks for one.
    QVERIFY(!first.isReady());
    const Job running = updater->jobs().value(u"orvane"_s);
    QCoro::Task<InstallOutcome> second = installOver(*updater, release, std::nullopt);
    // No event has been processed since the call, so the second install must have ended before its
    // first suspension.
    QVERIFY(second.isReady()); // returned at once
    // The refusal leaves the running job's status and fraction as they were.
    QCOMPARE(updater->jobs().value(u"orvane"_s), running);
    InstallOutcome outcome;
    QVERIFY(finish(std::move(second), &outcome));
    QVERIFY(std::holds_alternative<NothingToDo>(outcome));
    QCOMPARE(std::get<NothingToDo>(outcome).why, NothingToDo::Why::AlreadyRunning);
    QVERIFY(finish(std::move(first), &outcome));
    QVERIFY(std::holds_alternative<AppInstalled>(outcome));
    QCOMPARE(updater->jobs(), Jobs());
    // One request for two installs: the second didn't reach the site.
    QCOMPARE(site_.requests(path).size(), 1);
}

void TestUpdaterInstall::failedJobReplacedByNewInstall()
{
    const QString path = u"/releases/Orvane-2.1.zip"_s;
    const Release release = rig_->release(rig_->archive(Rig::bundleID(), u"2.1"_s, u"210"_s));
    QVERIFY(site_.fault({{u"path"_s, path}, {u"kind"_s, u"status"_s}, {u"status"_s, 503}, {u"times"_s, 1}}));
    auto updater = rig_->updater();
    QVERIFY(finish(installOver(*updater, release, std::nullopt)));
    QCOMPARE(updater->jobs().value(u"orvane"_s).status, u"The download failed (503)."_s);

    // Made after the failure, so the log starts with the second install.
    JobLog log(*updater, u"orvane"_s);
    QVERIFY(finish(installOver(*updater, release, std::nullopt)));
    // The failed job is overwritten directly. A removal in between would stand first in the log
    // and make the card flicker.
    QCOMPARE(log.steps().first(), u"Downloading Orvane 2.1\u2026"_s);
    QCOMPARE(updater->jobs(), Jobs());
    // Two requests for two installs: an answer such as 503 ends an install at once, whereas a
    // broken connection is tried again.
    QCOMPARE(site_.requests(path).size(), 2);
}

void TestUpdaterInstall::selfUpdateSwapsAndRelaunches()
{
    const QString own = BundleMaker::make(rig_->places.applications, u"Varn Fenn"_s,
                                          BundleMaker::info(u"com.varnfenn.VarnFenn"_s, u"1.0"_s, u"10"_s));
    rig_->own = {.bundleID = u"com.varnfenn.VarnFenn"_s, .bundlePath = own, .version = u"1.0"_s, .build = u"10"_s};
    Release release = rig_->release(rig_->archive(u"com.varnfenn.VarnFenn"_s, u"1.1"_s, u"11"_s),
                                    u"/releases/VarnFenn-1.1.zip"_s, u"1.1"_s, u"11"_s);
    // The helper names Orvane's identifier, so a release of the program itself needs its own put
    // in.
    release.bundleID = "com.varnfenn.VarnFenn";
    auto updater = rig_->updater();
    InstallOutcome outcome;
    // No path and no identifiers are passed: for selfID the bundle to replace is the running
    // program's own, as given in rig_->own.
    QVERIFY(finish(updater->install(Updater::selfID, release, std::nullopt, u"Varn Fenn"_s, {}), &outcome));
    QVERIFY(std::holds_alternative<AppInstalled>(outcome));
    QCOMPARE(std::get<AppInstalled>(outcome).where, own);
    QCOMPARE(updater->jobs(), Jobs());
    QCOMPARE(versionAt(own), std::optional(u"1.1"_s));
    // The running program can't be asked to quit and then be reopened by itself, so it is
    // relaunched from the same path after the swap.
    QCOMPARE(rig_->relaunched, QStringList{own});
    QCOMPARE(rig_->trash.trashed.size(), 1);
    QCOMPARE(rig_->trash.places, QStringList{own});
    QCOMPARE(rig_->workFolders(), QStringList());

    // Another app's bundle is the wrong app for this program.
    Release other = release;
    other.bundleID = Rig::bundleID().toStdString();
    // Even with Orvane's identifiers passed along the release is refused, so for selfID the
    // program's own identifier is what counts.
    QVERIFY(finish(updater->install(Updater::selfID, other, std::nullopt, u"Varn Fenn"_s, Rig::bundleIDs()),
                   &outcome));
    QVERIFY(std::holds_alternative<InstallFailed>(outcome));
    QCOMPARE(updater->jobs().value(Updater::selfID).status,
             u"The update list names the wrong app for Varn Fenn. Nothing was changed."_s);
}

void TestUpdaterInstall::updateOfUpToDateAppDoesNothing()
{
    const QList<Varn> catalogue = Varn::all({.orvane = Rig::bundleIDs(),
                                             .kestrum = {u"com.varnfenn.Kestrum"_s},
                                             .lunavo = {u"com.varnfenn.Lunavo"_s}});
    const Release release = rig_->release(rig_->archive(Rig::bundleID(), u"2.1"_s, u"210"_s));
    site_.publish(Manifest{.issued = "2025-03-01T00:00:00Z", .apps = {{"orvane", release}}});
    const QString installed = rig_->installed(u"2.1"_s, u"210"_s);
    // Entered before the model is built, so that it finds the copy at its first look.
    rig_->workspace.locations.insert(Rig::bundleID(), {installed});
    Fenn fenn(catalogue, rig_->workspace);
    auto updater = rig_->updater();
    QVERIFY(finish(updater->check()));
    QVERIFY(updater->manifest().has_value());

    QSignalSpy reloads(&fenn, &Fenn::installedChanged);
    InstallOutcome outcome;
    QVERIFY(finish(updater->update(catalogue[0], fenn), &outcome));
    QVERIFY(std::holds_alternative<NothingToDo>(outcome));
    // The reason tells this apart from an install that is already running, which gives the same
    // kind of outcome.
    QCOMPARE(std::get<NothingToDo>(outcome).why, NothingToDo::Why::UpToDate);
    QCOMPARE(updater->jobs(), Jobs());
    QCOMPARE(site_.requests(u"/releases/Orvane-2.1.zip"_s).size(), 0);
    // With nothing to do the model isn't reloaded either.
    QCOMPARE(reloads.count(), 0);

    // An older copy is updated, and the model reloaded.
    QDir(installed).removeRecursively();
    // The older copy goes to the same path as the removed one, so the location entered above still
    // holds.
    rig_->installed(u"2.0"_s, u"200"_s);
    fenn.reload();
    QVERIFY(finish(updater->update(catalogue[0], fenn), &outcome));
    QVERIFY(std::holds_alternative<AppInstalled>(outcome));
    QCOMPARE(updater->jobs(), Jobs());
    // No reload() is called here after the update, so update() has to have done it.
    QCOMPARE(fenn.installed().value(u"orvane"_s).version, std::optional(u"2.1"_s));
}

// An installed copy on a system older than the family's minimum, with a
// newer release that still runs there: the card offers the update, so the
// update must not turn it down.
void TestUpdaterInstall::updateDoesWhatTheCardOffers()
{
    const QList<Varn> catalogue = Varn::all({.orvane = Rig::bundleIDs(),
                                             .kestrum = {u"com.varnfenn.Kestrum"_s},
                                             .lunavo = {u"com.varnfenn.Lunavo"_s}});
    // Makes sure the case is the one meant: if the catalogue's minimum were 13 or lower, the
    // system below would be new enough anyway.
    QVERIFY(catalogue[0].minMacOS > 13);
    rig_->systemMajor = 13;
    Release release = rig_->release(rig_->archive(Rig::bundleID(), u"2.1"_s, u"210"_s));
    // The release allows system 13 although the catalogue entry asks for more. For a copy already
    // installed the release's own minimum decides.
    release.minMacOS = 13;
    site_.publish(Manifest{.issued = "2025-03-01T00:00:00Z", .apps = {{"orvane", release}}});
    rig_->workspace.locations.insert(Rig::bundleID(), {rig_->installed(u"2.0"_s, u"200"_s)});
    Fenn fenn(catalogue, rig_->workspace);
    auto updater = rig_->updater();
    QVERIFY(finish(updater->check()));

    // offer() feeds the card and update() does the work, so both have to judge by the same
    // minimum.
    QCOMPARE(updater->offer(catalogue[0], fenn).action, Offer::Action::Update);
    InstallOutcome outcome;
    QVERIFY(finish(updater->update(catalogue[0], fenn), &outcome));
    QVERIFY(std::holds_alternative<AppInstalled>(outcome));
    QCOMPARE(fenn.installed().value(u"orvane"_s).version, std::optional(u"2.1"_s));
}

void TestUpdaterInstall::goesBack_data()
{
    QTest::addColumn<QStringList>("inTrash"); // versions, "!" after one that fails its seal
    QTest::addColumn<bool>("trashRefuses");   // the Trash won't take the current copy
    QTest::addColumn<QString>("sentence");    // "" when it goes back
    QTest::addColumn<QString>("placed");      // the version in place afterwards

    const QString none = u"The Trash holds no earlier version of Orvane to go back to. Nothing was changed."_s;
    // 2.1 is in place, so 2.2 is no earlier version. One 2.0 is damaged, and the intact one goes
    // back ahead of 1.9.
    QTest::newRow("the newest earlier copy that passes its seal")
        << QStringList{u"1.9"_s, u"2.0!"_s, u"2.0"_s, u"2.2"_s} << false << QString() << u"2.0"_s;
    QTest::newRow("nothing in the Trash") << QStringList() << false << none << u"2.1"_s;
    // An equal version is no earlier one either, so a second 2.1 doesn't count.
    QTest::newRow("only newer and equal copies") << QStringList{u"2.2"_s, u"2.1"_s} << false << none << u"2.1"_s;
    // An earlier copy exists but can't be used, which gets a sentence of its own and not the one
    // for an empty Trash.
    QTest::newRow("the earlier copy fails its seal")
        << QStringList{u"2.0!"_s} << false
        << u"Orvane 2.0 in the Trash doesn't pass its seal, so it wasn't put back. Nothing was changed."_s << u"2.1"_s;
    // Here the swap has already begun when the Trash refuses, so 2.1 in place afterwards means it
    // was undone.
    QTest::newRow("the Trash won't take the current copy")
        << QStringList{u"2.0"_s} << true << u"Couldn't go back to the earlier Orvane: The Trash is out of reach."_s
        << u"2.1"_s;
}

// Going back through the install's transaction: the current copy to the
// Trash under the app's own place, the earlier one's record gone; when it
// can't, both copies are where they were, the earlier one with its record.
void TestUpdaterInstall::goesBack()
{
    QFETCH(QStringList, inTrash);
    QFETCH(bool, trashRefuses);
    QFETCH(QString, sentence);
    QFETCH(QString, placed);
    const QList<Varn> catalogue = Varn::all({.orvane = Rig::bundleIDs(),
                                             .kestrum = {u"com.varnfenn.Kestrum"_s},
                                             .lunavo = {u"com.varnfenn.Lunavo"_s}});
    const QString target = rig_->installed(u"2.1"_s, u"210"_s);
    rig_->workspace.locations.insert(Rig::bundleID(), {target});
    for (int i = 0; i < inTrash.size(); ++i) {
        const QString version = inTrash[i].chopped(inTrash[i].endsWith(u'!') ? 1 : 0);
        // Each copy has a folder of its own, because the bundles have the same name and would
        // otherwise overwrite each other.
        const QString copy = BundleMaker::make(rig_->dir.filePath(u"old%1"_s.arg(i)), u"Orvane"_s,
                                               BundleMaker::info(Rig::bundleIDs().last(), version, u"1"_s));
        // A folder added after the bundle was made breaks its seal, while its version can still be
        // read.
        if (inTrash[i].endsWith(u'!'))
            QVERIFY(QDir().mkpath(copy + u"/Contents/Resources/tampered"_s));
        // The second argument is the place the copy is recorded under. With the installed app's
        // path there, it counts as an earlier copy of that app.
        QVERIFY(rig_->trash.moveToTrash(copy, target).ok());
    }
    const QList<TrashedItem> before = rig_->trash.items();
    // Set after the loop, because the Trash has to accept the planted copies first, and after the
    // list of its items was taken for comparison.
    rig_->trash.fails = trashRefuses;
    rig_->running.apps = {{.pid = 77, .bundleID = Rig::bundleID(), .bundlePath = target}};
    Fenn fenn(catalogue, rig_->workspace);
    auto updater = rig_->updater();

    InstallOutcome outcome;
    QVERIFY(finish(updater->revert(catalogue[0], fenn), &outcome));
    // Prints the unexpected sentence before the comparisons below fail with nothing but a version
    // number.
    if (const auto* failed = std::get_if<InstallFailed>(&outcome); failed && sentence.isEmpty())
        QFAIL(qPrintable(failed->sentence));
    QCOMPARE(versionAt(target), std::optional(placed));
    // The model was built before the copies changed places, so revert() has to have reloaded it
    // for the new version to show.
    QCOMPARE(fenn.installed().value(u"orvane"_s).version, std::optional(placed));
    QCOMPARE(rig_->workFolders(), QStringList());
    QVERIFY(QDir(rig_->places.applications).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
            == QStringList{u"Orvane.app"_s});
    if (!sentence.isEmpty()) {
        QVERIFY(std::holds_alternative<InstallFailed>(outcome));
        QCOMPARE(std::get<InstallFailed>(outcome).sentence, sentence);
        // Like a failed install, a failed return leaves its sentence on the card.
        QCOMPARE(updater->jobs().value(u"orvane"_s), Job::failure(sentence));
        // Every copy in the Trash is there as before, with its record.
        QCOMPARE(rig_->trash.items(), before);
        for (const TrashedItem& item : before)
            QVERIFY(QFileInfo::exists(item.path + u"/Contents/Info.plist"_s));
        return;
    }
    QVERIFY(std::holds_alternative<AppReverted>(outcome));
    QCOMPARE(std::get<AppReverted>(outcome).version, u"2.0"_s);
    QCOMPARE(std::get<AppReverted>(outcome).where, target);
    QCOMPARE(updater->jobs(), Jobs());
    // The running copy is asked to quit once and the earlier one opened in its place, as in an
    // update.
    QCOMPARE(rig_->running.quitRequests.size(), 1);
    QCOMPARE(rig_->workspace.opened.size(), 1);
    // The Trash: the replaced 2.1 under the app's own place; of the 2.0
    // copies only the one that failed its seal; the others as they were.
    QStringList versions;
    for (const TrashedItem& item : rig_->trash.items()) {
        // The 2.1 that was just replaced is recorded under the app's path like the others, so a
        // later return could find it as well.
        QCOMPARE(item.place, target);
        versions.append(versionAt(item.path).value_or(u"?"_s));
    }
    // The Trash lists the latest arrival first. The copies went in as 1.9, damaged 2.0, good 2.0,
    // 2.2; the good 2.0 left and 2.1 came last, which read backwards gives this order.
    QCOMPARE(versions, QStringList({u"2.1"_s, u"2.2"_s, u"2.0"_s, u"1.9"_s}));
    // No record is left of the copy that went back.
    QCOMPARE(rig_->trash.held.size(), versions.size());
}

void TestUpdaterInstall::selfGoesBackAndRelaunches()
{
    const QString own = BundleMaker::make(rig_->places.applications, u"Varn Fenn"_s,
                                          BundleMaker::info(u"com.varnfenn.VarnFenn"_s, u"1.1"_s, u"11"_s));
    rig_->own = {.bundleID = u"com.varnfenn.VarnFenn"_s, .bundlePath = own, .version = u"1.1"_s, .build = u"11"_s};
    const QString earlier = BundleMaker::make(rig_->dir.filePath(u"old"_s), u"Varn Fenn"_s,
                                              BundleMaker::info(u"com.varnfenn.VarnFenn"_s, u"1.0"_s, u"10"_s));
    // Recorded under the program's own path, which is how revertSelf() can find it without a
    // catalogue entry.
    QVERIFY(rig_->trash.moveToTrash(earlier, own).ok());
    auto updater = rig_->updater();
    InstallOutcome outcome;
    QVERIFY(finish(updater->revertSelf(), &outcome));
    QVERIFY(std::holds_alternative<AppReverted>(outcome));
    QCOMPARE(versionAt(own), std::optional(u"1.0"_s));
    QCOMPARE(rig_->relaunched, QStringList{own});
    // One copy went out and one came in: 1.0 is back in place and 1.1 lies in the Trash, ready for
    // the way forward.
    QCOMPARE(rig_->trash.items().size(), 1);
    QCOMPARE(rig_->trash.items().first().place, own);
    QCOMPARE(versionAt(rig_->trash.items().first().path), std::optional(u"1.1"_s));
}

VF_TEST_GUILESS_MAIN(TestUpdaterInstall)
#include "TestUpdaterInstall.moc"
