/*
 * Runs a child process and judges it by one test that both entry points share.
 */
#include "Command.h"

#include "Bench.h"

#include <QProcess>

namespace Command {

namespace {

bool finish(QProcess& process, const QString& program, const QStringList& arguments, const QString& folder)
{
    // An empty folder, the default, leaves the child in this process's current directory.
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    // -1 waits without a time limit. A program that cannot start fails the first test, and the
    // exit status is checked before the code because the code means nothing after a crash.
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

QByteArray run(const QString& program, const QStringList& arguments, const QString& folder)
{
    QProcess process;
    const bool ok = finish(process, program, arguments, folder);
    // What it printed is read once it has ended, and its errors only when it failed.
    const QByteArray output = process.readAllStandardOutput();
    if (!ok)
        Bench::require(false, program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) + QStringLiteral(" failed: ")
                                  + QString::fromUtf8(process.readAllStandardError()));
    return output;
}

bool succeeds(const QString& program, const QStringList& arguments)
{
    QProcess process;
    return finish(process, program, arguments, {});
}

} // namespace Command
