#include "alerts/WriteOwnerOnly.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

PlatformError failure(int code)
{
    return {QString::fromStdString(std::generic_category().message(code != 0 ? code : EIO))};
}

// Returns 0 or the errno of the first failure.
int writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        left -= n;
    }
    // Durable before the rename publishes it: after a crash the target is the
    // old file or the whole new one.
    if (::fsync(fd) != 0)
        return errno;
    return 0;
}

} // namespace

Result<void> writeOwnerOnly(const QByteArray& bytes, const QString& path)
{
    const QFileInfo target(path);
    // Same folder, so the rename stays on one file system; hidden, and unique
    // so two writers never share a temporary file.
    const QString temporary = target.absolutePath() + QStringLiteral("/.") + target.fileName() + u'.'
                              + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QByteArray temporaryName = QFile::encodeName(temporary);

    const int fd = ::open(temporaryName.constData(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return failure(errno); // nothing was created

    // The umask can only narrow the mode given to open(); set it exactly.
    int error = ::fchmod(fd, 0600) != 0 ? errno : writeAll(fd, bytes);
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporaryName.constData(), QFile::encodeName(path).constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporaryName.constData());
        return failure(error);
    }
    return {};
}
