#include "platform/ProcessLock.h"

#include "platform/linux/OsError.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>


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
