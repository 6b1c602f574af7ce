#include "platform/linux/OsError.h"

#include <cstring>

namespace OsError {

QString text(int error)
{
    // The GNU strerror_r: returns the message, which may or may not be in buf.
    char buffer[256];
    return QString::fromLocal8Bit(strerror_r(error, buffer, sizeof buffer));
}

PlatformError make(const QString& what, int error)
{
    return {what + QStringLiteral(": ") + text(error)};
}

} // namespace OsError
