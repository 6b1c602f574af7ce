#include "platform/Places.h"

#include <QDir>
#include <QStandardPaths>

Places Places::system()
{
    return {
        .home = QDir::homePath(),
        .applications = QStringLiteral("/Applications"),
        .appSupport = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
        .temp = QDir::tempPath(),
    };
}
