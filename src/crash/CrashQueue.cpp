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

QStringList CrashQueue::names() const
{
    // One plain listing, matched by hand: a name filter compiles a pattern
    // each time, and the trim runs at every start before the window shows.
    return QDir(m_folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QStringList CrashQueue::files(bool (*wanted)(const QString&)) const
{
    QStringList paths;
    for (const QString& name : names())
        if (wanted(name))
            paths.append(path(name));
    return paths;
}

QString CrashQueue::path(const QString& name) const
{
    return QDir(m_folder).filePath(name);
}

bool CrashQueue::isEnvelope(const QString& name)
{
    return name.endsWith(QStringLiteral(".envelope"));
}

bool CrashQueue::isRecord(const QString& name)
{
    return name.endsWith(QLatin1String(CrashHandler::recordSuffix));
}

bool CrashQueue::isPartial(const QString& name)
{
    return name.startsWith(QStringLiteral(".crash-")) && name.endsWith(QStringLiteral(".partial"));
}

QStringList CrashQueue::envelopes() const
{
    return files(isEnvelope);
}

QStringList CrashQueue::records() const
{
    return files(isRecord);
}

void CrashQueue::trim() const
{
    QStringList envelopeFiles, recordFiles;
    for (const QString& name : names()) {
        if (isEnvelope(name))
            envelopeFiles.append(path(name));
        if (isRecord(name))
            recordFiles.append(path(name));
        // A crash inside the handler itself leaves one of these behind.
        if (isPartial(name))
            QFile::remove(path(name));
    }
    for (qsizetype i = 0; i + maxEnvelopes < envelopeFiles.size(); ++i)
        QFile::remove(envelopeFiles[i]);
    for (qsizetype i = 0; i + maxRecords < recordFiles.size(); ++i)
        QFile::remove(recordFiles[i]);
}
