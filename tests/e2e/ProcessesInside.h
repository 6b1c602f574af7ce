#pragma once

#include <QList>
#include <QString>

// Processes whose executable lies inside a folder: the sample apps a test
// started, directly or through varnfenn. Only ever used on a test's own
// temporary folder, so only the test's own processes are found and ended.
namespace ProcessesInside {

struct Process {
    qint64 pid = 0;
    QString executable;
};

QList<Process> list(const QString& folder);
// The pids running exactly this executable.
QList<qint64> running(const QString& executable);
// SIGTERM to the pid, then waits until it is gone; false when it stayed.
bool end(qint64 pid, int timeoutMs = 10000);
bool isRunning(qint64 pid);
// Whether the pid runs an executable inside the folder.
bool isInside(qint64 pid, const QString& folder);
// The running (not ended) processes whose parent is the pid.
QList<qint64> childrenOf(qint64 parent);

} // namespace ProcessesInside
