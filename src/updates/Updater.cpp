/*
 * Keeps the newest verified update list and turns it, together with what is installed, into
 * offers, installs and ways back. A check fetches the list and its signature, verifies them, lets
 * accept() decide and ends in finishCheck(), which publishes the result. Updates of apps and of
 * this program meet in installRelease(); reverts reach it through goBack() once the Trash has
 * yielded a copy. The coroutines that use members after a wait first test a QPointer to the
 * updater, which may be gone by then. The shared m_jobs turns away a second install of an app
 * while its job has not failed.
 */
#include "updates/Updater.h"

#include "catalogue/Fenn.h"
#include "catalogue/Varn.h"
#include "fennkit/Updates.h"
#include "platform/Workspace.h"
#include "updates/CheckLog.h"
#include "updates/Fetch.h"
#include "updates/Install.h"
#include "updates/InstallLedger.h"
#include "updates/InstallLog.h"
#include "updates/JobBoard.h"
#include "updates/PartialDownloads.h"
#include "updates/Relaunch.h"

#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <chrono>

using namespace std::chrono_literals;

const QString Updater::selfID = OwnApp::id;

namespace {
// 21600 s is six hours between timed checks; 3600 s is the hour after which checkIfStale() starts
// one of its own.
constexpr auto checkEvery = 21600s;
constexpr auto staleAfter = 3600s;
} // namespace

// m_setup is declared before m_web and m_stamp, so both are built from the moved-in setup, not
// from the emptied parameter. Keep that order in the header.
Updater::Updater(Setup setup, QObject* parent)
    : QObject(parent), m_setup(std::move(setup)), m_web(m_setup.site), m_stamp(m_setup.preferences)
{
    // Filled in once here, so every Install started later is handed a callable.
    if (!m_setup.relaunch)
        m_setup.relaunch = &Relaunch::afterQuit;
    if (m_setup.startChecking)
        beginChecking();
}

void Updater::beginChecking()
{
    // The timer doubles as the mark that checking has begun: a second call would otherwise add a
    // second timer and another immediate check.
    if (m_timer)
        return;
    // The timer first fires after a full interval, so the first check is started by hand.
    check();
    // A child of this object: it can't tick for an updater that is gone.
    m_timer = new QTimer(this);
    m_timer->setInterval(checkEvery);
    connect(m_timer, &QTimer::timeout, this, [this] { check(); });
    m_timer->start();
}

Updater::~Updater() = default;

QCoro::Task<void> Updater::offerMove(MoveOffer::Setup setup)
{
    if (!setup.relaunch)
        setup.relaunch = &Relaunch::afterQuit;
    // The offer lives in the coroutine's frame, so it stays valid until run() has finished,
    // without any Updater existing.
    MoveOffer offer(std::move(setup));
    co_await offer.run();
}

const std::optional<Manifest>& Updater::manifest() const
{
    return m_manifest;
}

const Jobs& Updater::jobs() const
{
    return m_jobs;
}

const std::optional<QDateTime>& Updater::lastCheck() const
{
    return m_lastCheck;
}

const std::optional<QString>& Updater::problem() const
{
    return m_problem;
}

QCoro::Task<void> Updater::check()
{
    return checkOnce();
}

QCoro::Task<void> Updater::checkOnce()
{
    // Turns null when the updater is destroyed. It has to be tested after a wait before any member
    // is touched.
    const QPointer<Updater> alive(this);
    const QString host = m_setup.site.host;
    const QUrl manifestURL(QString::fromStdString(Updates::manifestURL(m_setup.site.baseURL.toString().toStdString())));
    const QUrl signatureURL(manifestURL.toString() + QStringLiteral(".sig"));
    // A check started with the window must not hold up its first frame.
    co_await m_web.ready();
    if (!alive)
        co_return;

    // Both files travel at the same time.
    Fetch manifestFetch(m_web, manifestURL, host, m_setup.timing.checkTimeout);
    Fetch signatureFetch(m_web, signatureURL, host, m_setup.timing.checkTimeout);

    const Fetch::Answer document = co_await manifestFetch.answer();
    // Without the list its signature is of no use. The signature's answer is still awaited below,
    // so both fetches come to an end before the frame goes.
    if (!document)
        signatureFetch.cancel();
    const Fetch::Answer signature = co_await signatureFetch.answer();
    if (!alive)
        co_return;

    // Picks the failure worth reporting: when the list failed, its own error and not that of the
    // cancelled signature; when the list arrived, the signature's error, if it has one.
    if (const Fetch::Answer& first = document ? signature : document; !first) {
        finishCheck(first.error());
        co_return;
    }

    const QByteArray& bytes = *document;
    // Invalid sequences become replacement characters: such a text never verifies.
    const std::string signatureText = QString::fromUtf8(*signature).toStdString();
    // Verification gets the bytes exactly as received, since decoding and encoding them again
    // could change what was signed. No result means the list is dropped and the one accepted
    // earlier stays.
    const std::optional<Manifest> list =
        Updates::manifest(std::string_view(bytes.constData(), size_t(bytes.size())), signatureText, m_setup.site.keys);
    if (!list) {
        finishCheck(Fail::badlySigned(host));
        co_return;
    }
    // accept() can publish the list and still return a failure, so its result, not the mere
    // arrival of a list, decides whether a problem is shown.
    finishCheck(accept(*list));
}

// Takes a verified list unless it is older than the one accepted before, or
// that one can't be read. A list taken but not recorded is a problem too.
Result<void, Fail> Updater::accept(const Manifest& list)
{
    const std::optional<QString> stored = m_stamp.read();
    // An unreadable stamp refuses the list, because without it an older list couldn't be told from
    // a newer one. The comparison below is strict: a list issued at the same moment as the stored
    // one is taken again.
    if (!stored)
        return Fail{m_stamp.unreadable(m_setup.site.host)};
    // Byte order of UTF-8 is the order of code points.
    if (list.issued < stored->toStdString())
        return Fail::older(m_setup.site.host);
    // The stamp is written before the list is published, but a failed write doesn't hold the list
    // back; it is only reported at the end.
    const bool recorded = m_stamp.write(QString::fromStdString(list.issued));
    m_manifest = list;
    Q_EMIT manifestChanged();
    dropUnofferedDownloads(list);
    if (!recorded)
        return Fail{m_stamp.unrecorded(m_setup.site.host)};
    return {};
}

// Partial downloads of what the list no longer offers, or a week old, go;
// never one whose app another install (of any process) has under way.
void Updater::dropUnofferedDownloads(const Manifest& list) const
{
    const Places& places = m_setup.platform.workspace.places();
    const InstallLedger ledger(places);
    // The callback answers true only when this process gets the app's claim itself. A claim that
    // fails with an error and one that comes back empty both answer false, so doubt keeps the
    // download.
    PartialDownloads(places.cache).prune(list, m_setup.timing.now(), [&ledger](const QString& id) {
        const auto claim = ledger.claim(id);
        return claim && claim.value().has_value();
    });
}

void Updater::finishCheck(const Result<void, Fail>& checked)
{
    // Success clears the problem of an earlier check. Only the sentence is kept for display; the
    // platform's reason goes to the log.
    m_problem = checked ? std::nullopt : std::optional(checked.error().text);
    if (!checked)
        qCWarning(checkLog, "the update check failed: %s%s%s", qUtf8Printable(checked.error().text),
                  checked.error().reason.isEmpty() ? "" : " The platform said: ", qUtf8Printable(checked.error().reason));
    Q_EMIT problemChanged();
    // Set after a failed check too, so checkIfStale() also waits an hour after a failure. It
    // changes after problemChanged, whose listeners still see the previous time.
    m_lastCheck = m_setup.timing.now();
    Q_EMIT lastCheckChanged();
}

bool Updater::checkIfStale()
{
    // Exactly 3600 s still counts as fresh and 3601 s starts a check. With no finished check at
    // all, one is started at once.
    if (m_lastCheck && m_lastCheck->secsTo(m_setup.timing.now()) <= std::chrono::seconds(staleAfter).count())
        return false;
    check();
    return true;
}

std::optional<Release> Updater::newer(const QString& id, const std::optional<QString>& version,
                                      const std::optional<QString>& build) const
{
    // Each test rules the release out: no list yet, app not listed, system too old, version not
    // newer. With systemMajor 26, a release whose minMacOS is 27 stops at the third.
    if (!m_manifest)
        return std::nullopt;
    const auto entry = m_manifest->apps.find(id.toStdString());
    if (entry == m_manifest->apps.end())
        return std::nullopt;
    const Release& release = entry->second;
    if (m_setup.systemMajor < release.minMacOS)
        return std::nullopt;
    const auto text = [](const std::optional<QString>& value) {
        return value ? std::optional(value->toStdString()) : std::nullopt;
    };
    if (!Updates::isNewer(release, text(version), text(build)))
        return std::nullopt;
    return release;
}

std::optional<Release> Updater::newer(const Varn& varn, const Fenn& fenn) const
{
    // An app that isn't installed is compared with neither version nor build; an installed one
    // with what the model last read.
    const auto installed = fenn.installed().find(varn.id);
    if (installed == fenn.installed().end())
        return newer(varn.id, std::nullopt, std::nullopt);
    return newer(varn.id, installed->version, installed->build);
}

std::optional<Release> Updater::fennUpdate() const
{
    return newer(selfID, m_setup.own.version, m_setup.own.build);
}

Offer Updater::offer(const Varn& varn, const Fenn& fenn) const
{
    // An installed app gets Update or Open and nothing else. If its newer release needs system 27
    // and this one is 26, newer() returns nothing and the app can still be opened.
    if (fenn.installed().contains(varn.id)) {
        const std::optional<Release> release = newer(varn, fenn);
        return release ? Offer{Offer::Action::Update, release} : Offer{Offer::Action::Open, std::nullopt};
    }
    // Comes before the list is consulted, so an app this system can't run says so even when the
    // list has it.
    if (m_setup.systemMajor < varn.minMacOS)
        return {Offer::Action::NeedsNewerSystem, std::nullopt};
    if (m_manifest) {
        if (const auto listed = m_manifest->apps.find(varn.id.toStdString()); listed != m_manifest->apps.end())
            return {Offer::Action::Install, listed->second};
    }
    // Reached both before any list was accepted and when the list lacks the app.
    return {Offer::Action::Get, std::nullopt};
}

QCoro::Task<InstallOutcome> Updater::update(const Varn& varn, Fenn& fenn)
{
    // updateApp() takes the app by value and the model as a QPointer, because both references may
    // end while the install is still running.
    return updateApp(varn, &fenn);
}

QCoro::Task<InstallOutcome> Updater::updateApp(Varn varn, QPointer<Fenn> fenn)
{
    // Worked out afresh, so the current list counts, not what a card showed earlier. QCoro tasks
    // start at once, so this runs before the caller gets control back and the model still exists.
    const Offer offered = offer(varn, *fenn);
    switch (offered.action) {
    case Offer::Action::Open:
        co_return NothingToDo{NothingToDo::Why::UpToDate};
    case Offer::Action::Get:
        co_return NothingToDo{NothingToDo::Why::NotOffered};
    case Offer::Action::NeedsNewerSystem:
        co_return NothingToDo{NothingToDo::Why::NeedsNewerSystem};
    case Offer::Action::Update:
    // offer() fills in a release for these two actions, which the dereference below relies on.
    case Offer::Action::Install:
        break;
    }

    // A named local, not a conditional temporary inside the co_await: g++ 12
    // destroys such a temporary twice when the coroutine resumes.
    const auto installed = fenn->installed().constFind(varn.id);
    const std::optional<QString> over =
        installed != fenn->installed().cend() ? std::optional(installed->path) : std::nullopt;
    const QPointer<Updater> alive(this);
    const InstallOutcome outcome =
        co_await installRelease(varn.id, *offered.release, over, varn.name, varn.bundleIDs);
    // Reloads after any outcome, a failure included, provided both the updater and the model have
    // survived the wait.
    if (alive && fenn)
        fenn->reload();
    co_return outcome;
}

QCoro::Task<InstallOutcome> Updater::updateSelf()
{
    const std::optional<Release> release = fennUpdate();
    if (!release) {
        // fennUpdate() is empty for several reasons, so the list is asked again to tell an
        // unlisted program from one with nothing to install.
        const bool listed = m_manifest && m_manifest->apps.contains(selfID.toStdString());
        co_return NothingToDo{listed ? NothingToDo::Why::UpToDate : NothingToDo::Why::NotOffered};
    }
    // Named, not temporaries: g++ 12 may destroy temporaries of a co_await expression twice.
    const std::optional<QString> over;
    const QStringList bundleIDs;
    co_return co_await installRelease(selfID, *release, over, OwnApp::name, bundleIDs);
}

QCoro::Task<InstallOutcome> Updater::install(const QString& id, const Release& release,
                                             const std::optional<QString>& over, const QString& name,
                                             const QStringList& bundleIDs)
{
    // The coroutine keeps copies: a caller's temporaries end before the install does.
    return installRelease(id, release, over, name, bundleIDs);
}

QFuture<WayBack> Updater::wayBack(const Varn& varn, const Fenn& fenn) const
{
    // The version ends up empty for an app that isn't installed and for one whose version is
    // unknown; findWayBack() treats the two alike.
    const auto installed = fenn.installed().constFind(varn.id);
    const std::optional<QString> current =
        installed != fenn.installed().cend() ? installed->version : std::nullopt;
    return findWayBack(varn.bundleIDs, current);
}

QFuture<WayBack> Updater::findWayBack(const QStringList& bundleIDs, const std::optional<QString>& current) const
{
    // A finished future with an empty result, so callers wait the same way whether or not a search
    // was needed.
    if (!current)
        return QtFuture::makeReadyFuture(WayBack{});
    // The worker gets references to the platform's objects but copies of the list and version, and
    // not this updater, so the search can outlast the updater but not the platform.
    const Trash& trash = m_setup.platform.trash;
    const CodeSeal& seal = m_setup.platform.seal;
    return QtConcurrent::run(
        [&trash, &seal, bundleIDs, version = *current] { return WayBack::find(trash, seal, bundleIDs, version); });
}

QCoro::Task<InstallOutcome> Updater::revert(const Varn& varn, Fenn& fenn)
{
    return revertApp(varn, &fenn);
}

QCoro::Task<InstallOutcome> Updater::revertApp(Varn varn, QPointer<Fenn> fenn)
{
    // Path and version are read before the wait, since a reload during it could invalidate the
    // iterator.
    const auto installed = fenn->installed().constFind(varn.id);
    const std::optional<QString> over =
        installed != fenn->installed().cend() ? std::optional(installed->path) : std::nullopt;
    const std::optional<QString> current = installed != fenn->installed().cend() ? installed->version : std::nullopt;
    const QPointer<Updater> alive(this);
    const InstallOutcome outcome = co_await goBack(varn.id, varn.name, varn.bundleIDs, over, current);
    if (alive && fenn)
        fenn->reload();
    co_return outcome;
}

QCoro::Task<InstallOutcome> Updater::revertSelf()
{
    const std::optional<QString> over = m_setup.own.bundlePath;
    // Without a bundle path the version is dropped as well, and goBack() then reports that the
    // program isn't installed.
    const std::optional<QString> current = over ? m_setup.own.version : std::nullopt;
    // Named, not temporaries: g++ 12 may destroy temporaries of a co_await expression twice.
    const QStringList bundleIDs{m_setup.own.bundleID};
    co_return co_await goBack(selfID, OwnApp::name, bundleIDs, over, current);
}

QCoro::Task<InstallOutcome> Updater::goBack(QString id, QString name, QStringList bundleIDs,
                                            std::optional<QString> over, std::optional<QString> current)
{
    // An early answer that spares the search. installRelease() asks again, because another install
    // of the app may start while the worker reads the Trash.
    if (const auto job = m_jobs.constFind(id); job != m_jobs.cend() && !job->failed)
        co_return NothingToDo{NothingToDo::Why::AlreadyRunning};
    const QPointer<Updater> alive(this);
    InstallOutcome outcome = Abandoned{};
    if (!over || !current) {
        outcome = InstallFailed{Fail::notInstalled(name).text, QString()};
    } else {
        // The platform objects outlive the updater and every task it starts.
        auto finding = findWayBack(bundleIDs, current);
        const WayBack found = co_await finding;
        if (!alive)
            co_return Abandoned{};
        // The release is made up from the copy's own details, and the copy's path goes along as
        // the source. The return skips record() below, which would otherwise run twice for one
        // install.
        if (found.copy) {
            Release release;
            release.bundleID = found.copy->bundleID.toStdString();
            release.version = found.copy->version.toStdString();
            release.build = found.copy->build.toStdString();
            // The install records its own end. (Named: see revertSelf.)
            const std::optional<QString> from = found.copy->path;
            co_return co_await installRelease(id, std::move(release), over, name, bundleIDs, from);
        }
        // Tells copies that were found but failed their seal, naming the newest one's version,
        // from finding no earlier copy at all.
        outcome = InstallFailed{found.unsealed ? Fail::earlierUnsealed(name, *found.unsealed).text
                                               : Fail::noEarlierCopy(name).text,
                                 QString()};
    }
    // Only failures found before an install began get here, so they too become a job that can be
    // tried again.
    record(id, name, outcome);
    co_return outcome;
}

QCoro::Task<InstallOutcome> Updater::installRelease(QString id, Release release, std::optional<QString> over,
                                                    QString name, QStringList bundleIDs,
                                                    std::optional<QString> from)
{
    // Decided before anything suspends, so a second press can't slip in.
    if (const auto job = m_jobs.constFind(id); job != m_jobs.cend() && !job->failed)
        co_return NothingToDo{NothingToDo::Why::AlreadyRunning};
    const QPointer<Updater> alive(this);
    // id and name are copied because record() needs them after the run; the rest is moved in. The
    // Install stays in this frame until run() ends.
    Install install({id, std::move(release), std::move(over), name, std::move(bundleIDs), std::move(from)},
                    {m_setup.platform, m_web, m_setup.site.host, m_setup.timing, m_setup.own, m_setup.relaunch,
                     m_setup.site.keys},
                    JobBoard(this, id));
    const InstallOutcome outcome = co_await install.run();
    if (alive)
        record(id, name, outcome);
    co_return outcome;
}

// The one place where an install's end becomes the app's job: a failure
// stays listed, in red with "Try again", until the next try replaces it.
void Updater::record(const QString& id, const QString& name, const InstallOutcome& outcome)
{
    // NothingToDo and Abandoned match no branch and leave the log and the jobs as they are.
    // Success is only logged here; a failure also replaces the app's job.
    if (const auto* installed = std::get_if<AppInstalled>(&outcome)) {
        qCInfo(installLog, "installed %s %s at %s", qUtf8Printable(name), qUtf8Printable(installed->version),
               qUtf8Printable(installed->where));
    } else if (const auto* reverted = std::get_if<AppReverted>(&outcome)) {
        qCInfo(installLog, "went back to %s %s at %s", qUtf8Printable(name), qUtf8Printable(reverted->version),
               qUtf8Printable(reverted->where));
    } else if (const auto* failed = std::get_if<InstallFailed>(&outcome)) {
        qCWarning(installLog, "the install of %s failed: %s%s%s", qUtf8Printable(name),
                  qUtf8Printable(failed->sentence), failed->reason.isEmpty() ? "" : " The platform said: ",
                  qUtf8Printable(failed->reason));
        setJob(id, Job::failure(failed->sentence));
    }
}

void Updater::setJob(const QString& id, const Job& job)
{
    // Replaces any job under the same id, so an app has at most one.
    m_jobs.insert(id, job);
    Q_EMIT jobsChanged();
}

void Updater::removeJob(const QString& id)
{
    // The signal goes out even when there was no such job.
    m_jobs.remove(id);
    Q_EMIT jobsChanged();
}

