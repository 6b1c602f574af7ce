/*
 * Passes an install's steps to its entry in the updater's jobs. show() replaces the whole entry,
 * while progress() and status() change one field of an entry that is still listed. Once the
 * updater is gone, each call does nothing.
 */
#include "updates/JobBoard.h"

#include "updates/InstallLog.h"
#include "updates/Updater.h"

JobBoard::JobBoard(Updater* updater, QString id) : m_updater(updater), m_id(std::move(id)) {}

void JobBoard::show(const Job& job) const
{
    if (!m_updater)
        return;
    // Each step in the log: it says how far an install came before it ended.
    qCInfo(installLog, "%s: %s", qUtf8Printable(m_id), qUtf8Printable(job.status));
    m_updater->setJob(m_id, job);
}

void JobBoard::progress(double fraction) const
{
    if (!m_updater || !m_updater->jobs().contains(m_id))
        return;
    // value() returns a copy, so the change counts only once setJob() hands it back.
    Job job = m_updater->jobs().value(m_id);
    job.fraction = fraction;
    m_updater->setJob(m_id, job);
}

void JobBoard::status(const QString& text) const
{
    if (!m_updater || !m_updater->jobs().contains(m_id))
        return;
    Job job = m_updater->jobs().value(m_id);
    // A repeated text is neither logged nor set again.
    if (job.status == text)
        return;
    qCInfo(installLog, "%s: %s", qUtf8Printable(m_id), qUtf8Printable(text));
    job.status = text;
    m_updater->setJob(m_id, job);
}

void JobBoard::remove() const
{
    if (m_updater)
        m_updater->removeJob(m_id);
}
