/*
 * Keeps one progress line on the terminal up to date during a check run and says why an install
 * failed. checking() puts up the first step; installing() then ties the line to the updater's
 * jobsChanged signal, and each change passes through follow() until clear() cuts the connection.
 * All times come from one clock, started at construction.
 */
#include "app/CheckFeedback.h"

#include "app/TerminalLine.h"
#include "updates/InstallOutcome.h"
#include "updates/Updater.h"

#include <cmath>

CheckFeedback::CheckFeedback(Setup setup) : m_setup(std::move(setup))
{
    m_clock.start();
}

CheckFeedback::~CheckFeedback()
{
    // The connected lambda holds `this` but its context object is the updater, so the connection
    // must be cut before this object goes.
    clear();
}

void CheckFeedback::checking()
{
    m_step = QStringLiteral("Checking for updates\u2026");
    m_line.step(m_step, m_clock.elapsed());
    m_setup.terminal.show(m_line.text());
}

void CheckFeedback::installing(Updater& updater, const QString& id, qint64 size)
{
    // One job at a time: a second call drops the first connection.
    QObject::disconnect(m_following);
    m_following = QObject::connect(&updater, &Updater::jobsChanged, &updater,
                                   [this, &updater, id, size] { follow(updater, id, size); });
    // Shows the job's present state at once, without waiting for the next signal.
    follow(updater, id, size);
}

void CheckFeedback::follow(const Updater& updater, const QString& id, qint64 size)
{
    const auto job = updater.jobs().constFind(id);
    // A failed job is the end, said on its own; a job gone, the install's end.
    if (job == updater.jobs().cend() || job->failed)
        return;
    const qint64 now = m_clock.elapsed();
    // The signal can come many times within a step; only a new status starts a step, so its start
    // time is kept.
    if (job->status != m_step) {
        m_step = job->status;
        m_line.step(m_step, now);
    }
    // Fraction 0.25 of 8000 bytes is shown as 2000; without a known size, only the step is shown.
    if (job->fraction && size > 0)
        m_line.transferred(std::llround(*job->fraction * double(size)), size, now);
    m_setup.terminal.show(m_line.text());
}

void CheckFeedback::clear()
{
    QObject::disconnect(m_following);
    // Forgotten, so that the next job starts a new step even if its status reads the same.
    m_step.clear();
    m_setup.terminal.clear();
}

void CheckFeedback::failed(const QString& name, const InstallFailed& failure)
{
    say(QStringLiteral("the install of ") + name, failure);
}

void CheckFeedback::failedGoingBack(const QString& name, const InstallFailed& failure)
{
    say(QStringLiteral("going back to an earlier ") + name, failure);
}

void CheckFeedback::say(const QString& what, const InstallFailed& failure)
{
    if (m_setup.verbose)
        return;
    const QString why = failure.reason.isEmpty() ? failure.sentence : failure.reason;
    const QString log = m_setup.logFile ? m_setup.logFile() : QString();
    m_setup.terminal.say(QStringLiteral("varnfenn: ") + what + QStringLiteral(" failed: ") + why
                         + (log.isEmpty() ? QString() : QStringLiteral(" (log: ") + log + QLatin1Char(')')));
}
