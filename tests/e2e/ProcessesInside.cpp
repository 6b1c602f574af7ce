#include "ProcessesInside.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <csignal>

namespace ProcessesInside {

namespace {

QString executableOf(qint64 pid)
{
    return QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
}

// A process that has ended but was not yet reaped by its parent is gone for
// every purpose of the tests.
bool isZombie(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) == "Z";
}

} // namespace

QList<Process> list(const QString& folder)
{
    const QString prefix = QFileInfo(folder).canonicalFilePath() + QLatin1Char('/');
    QList<Process> found;
    if (prefix.size() <= 1)
        return found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        const QString executable = executableOf(pid);
        if (executable.startsWith(prefix) && !isZombie(pid))
            found.append({pid, executable});
    }
    return found;
}

QList<qint64> running(const QString& executable)
{
    const QString wanted = QFileInfo(executable).canonicalFilePath();
    QList<qint64> pids;
    for (const Process& process : list(QFileInfo(executable).path())) {
        if (process.executable == wanted)
            pids.append(process.pid);
    }
    return pids;
}

bool isRunning(qint64 pid)
{
    return QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)) && !isZombie(pid);
}

bool end(qint64 pid, int timeoutMs)
{
    if (pid <= 0 || !isRunning(pid))
        return true;
    ::kill(pid_t(pid), SIGTERM);
    QDeadlineTimer deadline(timeoutMs);
    while (isRunning(pid) && !deadline.hasExpired())
        QThread::msleep(50);
    return !isRunning(pid);
}

} // namespace ProcessesInside
