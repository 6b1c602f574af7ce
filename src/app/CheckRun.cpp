/*
 * Carries a check run from the update check to the exit status, telling a CheckOutput what came of
 * it and, when there is one, a CheckFeedback how far it is. run() wraps steps(), which awaits the
 * check, hands out the report and then does at most one install or way back. The coroutines for
 * those take the same path: announce the step, await the updater, let ended() clear the progress,
 * then give the output an InstallReport. The model and the updater are held by reference and read
 * again after each await, so both must outlive the run.
 */
#include "app/CheckRun.h"

#include "app/CheckFeedback.h"
#include "app/CheckOutput.h"
#include "catalogue/Fenn.h"
#include "updates/Updater.h"

CheckRun::CheckRun(Fenn& fenn, Updater& updater, std::optional<QString> ownVersion, CheckOutput& output,
                   CheckFeedback* feedback)
    : m_fenn(fenn), m_updater(updater), m_ownVersion(std::move(ownVersion)), m_output(output), m_feedback(feedback)
{
}

QCoro::Task<int> CheckRun::run(std::optional<QString> target, InstallReport::Way way)
{
    // Both ways out of steps(), the failed check and the full run, come back here, so finish()
    // follows either of them.
    const int status = co_await steps(std::move(target), way);
    if (m_feedback)
        m_feedback->clear();
    m_output.finish();
    co_return status;
}

QCoro::Task<int> CheckRun::steps(std::optional<QString> target, InstallReport::Way way)
{
    if (m_feedback)
        m_feedback->checking();
    // Only the check started here counts; the one the updater started on its
    // own may end before or after it.
    co_await m_updater.check();
    if (m_feedback)
        m_feedback->clear();
    // A problem ends the run before the report, so a target is not acted on after a failed check.
    if (const auto problem = m_updater.problem()) {
        m_output.problem(*problem);
        co_return 1;
    }
    report();
    if (!target)
        co_return 0;
    // The catalogue is asked before selfID is compared, so an entry found under the target wins
    // over this program.
    const bool back = way == InstallReport::Way::Revert;
    // One statement per co_await: g++ 12 mishandles temporaries of a
    // conditional that live across it.
    if (Varn::named(m_fenn.catalogue(), *target) && back)
        co_await revertApp(*target);
    else if (Varn::named(m_fenn.catalogue(), *target))
        co_await installApp(*target);
    else if (*target == Updater::selfID && back)
        co_await revertSelf();
    else if (*target == Updater::selfID)
        co_await installSelf();
    else
        m_output.install({*target, std::nullopt, std::nullopt, std::nullopt, way});
    // Status 0 covers a failed install and an unknown target too: how those ended is told only by
    // the InstallReport.
    co_return 0;
}

void CheckRun::report()
{
    CheckReport report;
    // Without a manifest the stamp is an empty string.
    report.issued = m_updater.manifest() ? QString::fromStdString(m_updater.manifest()->issued) : QString();
    for (const Varn& varn : m_fenn.catalogue()) {
        const auto installed = m_fenn.installed().constFind(varn.id);
        report.apps.append({varn,
                            installed != m_fenn.installed().cend() ? std::optional(*installed) : std::nullopt,
                            m_updater.newer(varn, m_fenn)});
    }
    report.ownVersion = m_ownVersion;
    report.ownUpdate = m_updater.fennUpdate();
    m_output.report(report);
}

// id refers to the target held in the frame of steps(), which waits for this coroutine and so
// keeps it alive.
QCoro::Task<void> CheckRun::installApp(const QString& id)
{
    // The dereference relies on steps() having found the id. The entry is copied because it is
    // used again after the await.
    const Varn varn = *Varn::named(m_fenn.catalogue(), id);
    const Offer offer = m_updater.offer(varn, m_fenn);
    // With no release on offer no progress is announced, yet update() still runs and its outcome
    // is reported.
    if (m_feedback && offer.release)
        m_feedback->installing(m_updater, id, offer.release->size);
    const InstallOutcome outcome = co_await m_updater.update(varn, m_fenn);
    ended(varn.name, outcome, InstallReport::Way::Install);
    // listedVersion() is called after the await, so it sees the model as the install left it.
    m_output.install({id, varn, outcome, listedVersion(id)});
}

QCoro::Task<void> CheckRun::installSelf()
{
    const std::optional<Release> release = m_updater.fennUpdate();
    if (m_feedback && release)
        m_feedback->installing(m_updater, Updater::selfID, release->size);
    const InstallOutcome outcome = co_await m_updater.updateSelf();
    ended(OwnApp::name, outcome, InstallReport::Way::Install);
    m_output.install({Updater::selfID, std::nullopt, outcome, m_ownVersion});
}

QCoro::Task<void> CheckRun::revertApp(const QString& id)
{
    const Varn varn = *Varn::named(m_fenn.catalogue(), id);
    if (m_feedback)
        m_feedback->installing(m_updater, id, 0); // its steps; nothing is downloaded
    const InstallOutcome outcome = co_await m_updater.revert(varn, m_fenn);
    ended(varn.name, outcome, InstallReport::Way::Revert);
    m_output.install({id, varn, outcome, listedVersion(id), InstallReport::Way::Revert});
}

QCoro::Task<void> CheckRun::revertSelf()
{
    if (m_feedback)
        m_feedback->installing(m_updater, Updater::selfID, 0);
    const InstallOutcome outcome = co_await m_updater.revertSelf();
    ended(OwnApp::name, outcome, InstallReport::Way::Revert);
    m_output.install({Updater::selfID, std::nullopt, outcome, m_ownVersion, InstallReport::Way::Revert});
}

// The progress line goes; a failure is said on standard error.
void CheckRun::ended(const QString& name, const InstallOutcome& outcome, InstallReport::Way way) const
{
    if (!m_feedback)
        return;
    m_feedback->clear();
    // Null for every outcome but InstallFailed; the others only clear the progress line.
    const auto* failed = std::get_if<InstallFailed>(&outcome);
    if (failed && way == InstallReport::Way::Revert)
        m_feedback->failedGoingBack(name, *failed);
    else if (failed)
        m_feedback->failed(name, *failed);
}

// The version the model lists once the install has reloaded it.
std::optional<QString> CheckRun::listedVersion(const QString& id) const
{
    // Nothing is returned both when no copy is listed and when the listed copy has no version.
    const auto copy = m_fenn.installed().constFind(id);
    return copy != m_fenn.installed().cend() ? copy->version : std::nullopt;
}
