#include "updates/Relaunch.h"

#include "platform/BundleInfo.h"
#include "platform/Detached.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace Relaunch {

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
        Detached::startAfter(QCoreApplication::applicationPid(), bundle + QStringLiteral("/Contents/MacOS/") + *executable);
    QCoreApplication::quit();
}

} // namespace Relaunch
