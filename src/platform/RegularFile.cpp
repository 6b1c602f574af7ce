#include "platform/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::optional<RegularFile> RegularFile::open(const QString& path)
{
    // O_NONBLOCK makes the open of a FIFO return at once; on a regular file it
    // changes nothing. O_NOCTTY: a terminal put there never becomes ours.
    const int descriptor
        = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    // Asked of what was opened, not of the path: the name may have been
    // pointed elsewhere since anyone looked at it.
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        return std::nullopt;
    }
    return RegularFile(descriptor, qint64(info.st_size));
}

std::optional<QByteArray> RegularFile::read(const QString& path, qint64 maxSize)
{
    auto file = open(path);
    if (!file || file->size() > maxSize)
        return std::nullopt;
    QByteArray bytes(file->size(), Qt::Uninitialized);
    if (!file->readExactly(bytes.data(), bytes.size()))
        return std::nullopt;
    return bytes;
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1))
    , m_size(other.m_size)
{
}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept
{
    if (this != &other) {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_size = other.m_size;
    }
    return *this;
}

RegularFile::~RegularFile()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

bool RegularFile::readExactly(char* into, qint64 length)
{
    qint64 done = 0;
    while (done < length) {
        const ssize_t got = ::read(m_descriptor, into + done, size_t(length - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false; // an error, or the file ended early (truncated meanwhile)
        done += got;
    }
    return true;
}
