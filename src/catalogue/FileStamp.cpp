/*
 * Takes stamps from the system's stat calls, by path, by descriptor or by name in an open folder;
 * each goes through stampOf, so stamps taken in different ways can be compared.
 */
#include "catalogue/FileStamp.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

namespace {

// Longer than the coarsest clock of a file system we expect (FAT's two seconds).
constexpr qint64 racyNs = 3'000'000'000;

qint64 nanoseconds(const timespec& time)
{
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

FileStamp stampOf(const struct stat& info)
{
    return {.device = quint64(info.st_dev),
            .inode = quint64(info.st_ino),
            .size = qint64(info.st_size),
            .modifiedNs = nanoseconds(info.st_mtim),
            .changedNs = nanoseconds(info.st_ctim)};
}

} // namespace

std::optional<FileStamp> FileStamp::of(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return stampOf(info);
}

std::optional<FileStamp> FileStamp::of(int descriptor)
{
    struct stat info {};
    if (::fstat(descriptor, &info) != 0)
        return std::nullopt;
    return stampOf(info);
}

std::optional<FileStamp> FileStamp::of(int folder, const QString& name)
{
    struct stat info {};
    // Flag 0 follows a symbolic link, as stat does, so both stamp the link's target.
    if (::fstatat(folder, QFile::encodeName(name).constData(), &info, 0) != 0)
        return std::nullopt;
    return stampOf(info);
}

int FileStamp::openFolder(const QString& path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool FileStamp::recent() const
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // A write 2 s ago gives 2'000'000'000, which is recent; at exactly 3 s it no longer is. A time
    // ahead of the clock gives a negative difference and counts as recent.
    return nanoseconds(now) - modifiedNs < racyNs;
}
