/*
 * Finds processes by reading /proc: the exe link gives the program's path, the stat file its state
 * and parent. Both list() and isInside() match that path against the folder's canonical path, and
 * running() narrows list() to one file. A zombie counts as ended in list(), childrenOf() and
 * isRunning(), which end() polls. Nothing is cached, so an answer may be outdated by the time it
 * is used.
 */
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

// The fields of /proc/<pid>/stat after the command's closing parenthesis:
// state, parent, ... Empty when the process is gone.
QList<QByteArray> statFields(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    // The command may itself hold spaces and parentheses, so only the last one ends it: "7 (a) b)
    // S 1" gives "S", "1".
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 ? QList<QByteArray>() : line.mid(close + 2).split(' ');
}

// A process that has ended but was not yet reaped by its parent is gone for
// every purpose of the tests.
bool isZombie(qint64 pid)
{
    const QList<QByteArray> fields = statFields(pid);
    return fields.isEmpty() || fields.first() == "Z";
}

QList<qint64> allPids()
{
    QList<qint64> pids;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        // Entries that aren't numbers, such as "self", aren't processes.
        const qint64 pid = entry.toLongLong(&ok);
        if (ok)
            pids.append(pid);
    }
    return pids;
}

} // namespace

QList<Process> list(const QString& folder)
{
    // The slash keeps /tmp/ab from matching /tmp/a. A missing folder has an empty canonical path,
    // which leaves "/" and would match every executable, hence the size check.
    const QString prefix = QFileInfo(folder).canonicalFilePath() + QLatin1Char('/');
    QList<Process> found;
    if (prefix.size() <= 1)
        return found;
    for (const qint64 pid : allPids()) {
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

bool isInside(qint64 pid, const QString& folder)
{
    const QString prefix = QFileInfo(folder).canonicalFilePath() + QLatin1Char('/');
    return prefix.size() > 1 && executableOf(pid).startsWith(prefix);
}

QList<qint64> childrenOf(qint64 parent)
{
    QList<qint64> children;
    for (const qint64 pid : allPids()) {
        const QList<QByteArray> fields = statFields(pid);
        if (fields.size() > 1 && fields[0] != "Z" && fields[1].toLongLong() == parent)
            children.append(pid);
    }
    return children;
}

bool end(qint64 pid, int timeoutMs)
{
    // For kill(), 0 and negative numbers mean process groups, so they must not get that far.
    if (pid <= 0 || !isRunning(pid))
        return true;
    ::kill(pid_t(pid), SIGTERM);
    QDeadlineTimer deadline(timeoutMs);
    while (isRunning(pid) && !deadline.hasExpired())
        QThread::msleep(50);
    return !isRunning(pid);
}

} // namespace ProcessesInside
