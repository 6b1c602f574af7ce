#include "crash/CrashQueue.h"

#include "crash/CrashHandler.h"

#include <QDateTime>
#include <QDir>
#include <QSaveFile>
#include <QUuid>

#include <algorithm>

CrashQueue::CrashQueue(const QString& folder)
    : m_folder(folder)
{
    // Crash reports say what ran on this machine: the owner's eyes only.
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

bool CrashQueue::usable() const
{
    return !m_folder.isEmpty() && QFileInfo(m_folder).isDir();
}

bool CrashQueue::add(const QByteArray& envelope) const
{
    if (envelope.size() > maxEnvelopeBytes)
        return false;
    // Names sort in the order of queueing: the time, or just past the newest
    // name when the clock has not moved on since (or was set back), so that
    // the trim always drops the oldest.
    qint64 stamp = QDateTime::currentMSecsSinceEpoch();
    if (const QStringList queued = envelopes(); !queued.isEmpty())
        stamp = std::max(stamp, QFileInfo(queued.last()).fileName().section(u'-', 0, 0).toLongLong() + 1);
    const QString name = QStringLiteral("%1-%2.envelope")
                             .arg(stamp, 15, 10, QLatin1Char('0'))
                             .arg(QUuid::createUuid().toString(QUuid::Id128));
    QSaveFile file(m_folder + u'/' + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(envelope) != envelope.size()) {
        file.cancelWriting();
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!file.commit())
        return false;
    trim();
    return true;
}

QStringList CrashQueue::files(const QString& pattern) const
{
    QStringList paths;
    const QDir dir(m_folder);
    for (const QString& name : dir.entryList({pattern}, QDir::Files | QDir::Hidden, QDir::Name))
        paths.append(dir.filePath(name));
    return paths;
}

QStringList CrashQueue::envelopes() const
{
    return files(QStringLiteral("*.envelope"));
}

QStringList CrashQueue::records() const
{
    return files(QStringLiteral("*") + QString::fromLatin1(CrashHandler::recordSuffix));
}

void CrashQueue::trim() const
{
    const QStringList envelopeFiles = envelopes();
    for (qsizetype i = 0; i + maxEnvelopes < envelopeFiles.size(); ++i)
        QFile::remove(envelopeFiles[i]);
    const QStringList recordFiles = records();
    for (qsizetype i = 0; i + maxRecords < recordFiles.size(); ++i)
        QFile::remove(recordFiles[i]);
    // A crash inside the handler itself leaves one of these behind.
    for (const QString& partial : files(QStringLiteral(".crash-*.partial")))
        QFile::remove(partial);
}
