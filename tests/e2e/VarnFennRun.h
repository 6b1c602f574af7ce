#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

// How one run of the varnfenn binary ended, and what it wrote.
struct VarnFennRun {
    bool finished = false;     // false: it had to be stopped
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    qint64 elapsedMs = 0;

    QString output() const { return QString::fromUtf8(out); }
    // For test messages.
    QByteArray describe() const
    {
        return "exit " + QByteArray::number(exitCode) + (finished ? "" : " (stopped)") + "\nstdout:\n" + out
            + "\nstderr:\n" + err;
    }
};
