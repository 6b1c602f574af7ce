#include "platform/ProcessLock.h"

#include "platform/linux/OsError.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

// A folder that only this user can reach: a real folder (not a symlink),
// owned by the user, with no access for group or others.
bool isPrivate(const QByteArray& folder)
{
    struct stat info {};
    return lstat(folder.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid()
        && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

} // namespace

Result<std::optional<ProcessLock>> ProcessLock::tryTake(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return OsError::make(QStringLiteral("The lock \u201C%1\u201D can't be opened").arg(path), errno);
    // An open file description's lock, not a process's (fcntl): it never
    // passes to a started program and is not lost when another descriptor of
    // the same file closes.
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        const int error = errno;
        close(fd);
        if (error == EWOULDBLOCK)
            return std::optional<ProcessLock>();
        return OsError::make(QStringLiteral("The lock \u201C%1\u201D can't be taken").arg(path), error);
    }
    return std::optional<ProcessLock>(ProcessLock(fd));
}

ProcessLock::ProcessLock(ProcessLock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

ProcessLock& ProcessLock::operator=(ProcessLock&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

ProcessLock::~ProcessLock()
{
    if (m_fd >= 0)
        close(m_fd);
}

QString ProcessLock::runtimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isPrivate(QFile::encodeName(runtime)))
        return runtime;
    const QString own = QDir::tempPath() + QStringLiteral("/varnfenn-") + QString::number(geteuid());
    const QByteArray name = QFile::encodeName(own);
    if (mkdir(name.constData(), S_IRWXU) != 0 && errno != EEXIST)
        return {};
    return isPrivate(name) ? own : QString();
}
