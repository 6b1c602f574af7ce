#include "updates/Applications.h"

#include "platform/Places.h"

#include <QDir>

namespace Applications {

QString home(const Places& places, const QString& bundleName)
{
    const QString folder = places.installFolder();
    QDir().mkpath(folder); // a folder that can't be made shows in the move that follows
    return QDir(folder).filePath(bundleName);
}

} // namespace Applications
