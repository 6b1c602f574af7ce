#include "platform/FileMoves.h"

#include "platform/linux/OsError.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileMoves {

namespace {

QString quoted(const QString& path)
{
    return QStringLiteral("\u201C") + QFileInfo(path).fileName() + QStringLiteral("\u201D");
}

PlatformError moveError(const QString& source, const QString& destination, int error)
{
    return OsError::make(quoted(source) + QStringLiteral(" couldn't be moved to ")
                             + quoted(QFileInfo(destination).path()),
                         error);
}

// Removes the entries of an open folder, then the folder. Works on file
// descriptors with O_NOFOLLOW, so a symlink inside is removed, never followed.
void removeInside(int folder)
{
    // Read-only folders (as archives may carry) would otherwise keep their contents.
    struct stat info {};
    if (fstat(folder, &info) == 0 && info.st_uid == geteuid() && (info.st_mode & S_IRWXU) != S_IRWXU)
        fchmod(folder, info.st_mode | S_IRWXU);
    const int listing = dup(folder);
    if (listing < 0)
        return;
    DIR* dir = fdopendir(listing);
    if (!dir) {
        close(listing);
        return;
    }
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat child {};
        if (fstatat(folder, name, &child, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(child.st_mode)) {
            const int sub = openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) {
                removeInside(sub);
                close(sub);
            }
            unlinkat(folder, name, AT_REMOVEDIR);
        } else {
            unlinkat(folder, name, 0);
        }
    }
    closedir(dir);
}

} // namespace

Result<void> move(const QString& source, const QString& destination)
{
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(destination);
    if (renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return {};
    if (errno != EINVAL && errno != ENOSYS)
        return moveError(source, destination, errno);
    // File systems without RENAME_NOREPLACE: check, then rename. The window
    // between the two is ours alone in practice (our own staging names).
    struct stat existing {};
    if (lstat(to.constData(), &existing) == 0)
        return moveError(source, destination, EEXIST);
    if (::rename(from.constData(), to.constData()) != 0)
        return moveError(source, destination, errno);
    return {};
}

Result<void> exchange(const QString& first, const QString& second)
{
    const QByteArray a = QFile::encodeName(first);
    const QByteArray b = QFile::encodeName(second);
    if (renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE) == 0)
        return {};
    return OsError::make(quoted(first) + QStringLiteral(" and ") + quoted(second)
                             + QStringLiteral(" couldn't be exchanged"),
                         errno);
}

void remove(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (lstat(name.constData(), &info) != 0)
        return;
    if (!S_ISDIR(info.st_mode)) {
        unlink(name.constData());
        return;
    }
    const int folder = open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder >= 0) {
        removeInside(folder);
        close(folder);
    }
    rmdir(name.constData());
}

bool isWritable(const QString& folder)
{
    // Creating an entry needs both write and search permission on the folder.
    return access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

} // namespace FileMoves
