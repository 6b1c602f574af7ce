#include "updates/Relaunch.h"

#include "platform/BundleInfo.h"
#include "platform/Detached.h"

#include <QCoreApplication>
#include <QFileInfo>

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

std::optional<QString> executableOf(const QString& bundle)
{
    const std::optional<BundleInfo> info = BundleInfo::read(bundle);
    const QString name = info ? info->executable().value_or(QString()) : QString();
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QStringLiteral(".") || name == QStringLiteral("..")
        || name.contains(QChar(0)))
        return std::nullopt;
    const QFileInfo file(bundle + QStringLiteral("/Contents/MacOS/") + name);
    if (file.isSymLink() || !file.isFile() || !file.isExecutable())
        return std::nullopt;
    return name;
}

void afterQuit(const QString& bundle)
{
    // A name that could lead anywhere else is as good as a program that
    // won't start: nothing is started, and the quit goes on.
    if (const std::optional<QString> executable = executableOf(bundle))
        Detached::start(QStringLiteral("/bin/sh"), shellArguments(bundle, *executable, QCoreApplication::applicationPid()));
    QCoreApplication::quit();
}

} // namespace Relaunch
