#include "updates/Relaunch.h"

#include "platform/BundleInfo.h"

#include <QCoreApplication>
#include <QProcess>

namespace Relaunch {

void afterQuit(const QString& bundle)
{
    const std::optional<BundleInfo> info = BundleInfo::read(bundle);
    const QString executable = info ? info->executable().value_or(QString()) : QString();
    // The paths travel as the shell's arguments, never inside the script, so
    // no name can be read as shell code. The second's wait lets this process
    // end first, so the new copy doesn't meet the old one.
    QProcess::startDetached(QStringLiteral("/bin/sh"),
                            {QStringLiteral("-c"), QStringLiteral("sleep 1; exec \"$0\"/Contents/MacOS/\"$1\""),
                             bundle, executable});
    QCoreApplication::quit();
}

} // namespace Relaunch
