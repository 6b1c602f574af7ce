#include "updates/Relaunch.h"

#include "platform/BundleInfo.h"
#include "platform/Detached.h"

#include <QCoreApplication>

namespace Relaunch {

QStringList shellArguments(const QString& bundle, const QString& executable, qint64 pid)
{
    // The paths and the id travel as the shell's arguments, never inside the
    // script, so no name can be read as shell code. An ended process that its
    // parent has not yet collected counts as ended.
    static const QString script = QStringLiteral(
        "sleep 1; i=0; "
        "while [ $i -lt 300 ] && [ -e \"/proc/$2\" ] && ! grep -q '^State:[[:space:]]*Z' \"/proc/$2/status\" 2>/dev/null; "
        "do sleep 0.1; i=$((i + 1)); done; "
        "exec \"$0\"/Contents/MacOS/\"$1\"");
    return {QStringLiteral("-c"), script, bundle, executable, QString::number(pid)};
}

void afterQuit(const QString& bundle)
{
    const std::optional<BundleInfo> info = BundleInfo::read(bundle);
    const QString executable = info ? info->executable().value_or(QString()) : QString();
    Detached::start(QStringLiteral("/bin/sh"), shellArguments(bundle, executable, QCoreApplication::applicationPid()));
    QCoreApplication::quit();
}

} // namespace Relaunch
