#include "platform/Detached.h"

#include "platform/EventDispatch.h"

#include <QProcess>

namespace Detached {

bool start(const QString& program, const QStringList& arguments, const QString& workingFolder)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingFolder);
    process.setProcessEnvironment(EventDispatch::forStartedPrograms());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
}

bool startAfter(qint64 pid, const QString& program)
{
    // The program and the id travel as the shell's arguments, never inside the
    // script, so no name can be read as shell code. An ended process that its
    // parent has not yet collected counts as ended.
    static const QString script = QStringLiteral(
        "sleep 1; i=0; "
        "while [ $i -lt 300 ] && [ -e \"/proc/$1\" ] && ! grep -q '^State:[[:space:]]*Z' \"/proc/$1/status\" 2>/dev/null; "
        "do sleep 0.1; i=$((i + 1)); done; "
        "exec \"$0\"");
    return start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, program, QString::number(pid)});
}

} // namespace Detached
