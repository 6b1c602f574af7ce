#include "updates/Relaunch.h"

#include "platform/AppBundle.h"
#include "platform/BundleInfo.h"
#include "platform/Detached.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace Relaunch {

std::optional<QString> executableOf(const QString& bundle)
{
    const std::optional<BundleInfo> info = BundleInfo::read(bundle);
    const std::optional<QString> path = info ? AppBundle::executable(bundle, *info) : std::nullopt;
    if (!path)
        return std::nullopt;
    const QFileInfo file(*path);
    if (file.isSymLink() || !file.isFile() || !file.isExecutable())
        return std::nullopt;
    return file.fileName();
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
