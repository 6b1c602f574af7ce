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

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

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

// Lets the user empty a folder of theirs that an archive made read-only.
void openUp(int folder)
{
    struct stat info {};
    if (fstat(folder, &info) == 0 && info.st_uid == geteuid() && (info.st_mode & S_IRWXU) != S_IRWXU)
        fchmod(folder, info.st_mode | S_IRWXU);
}

bool sameFolder(int folder, dev_t device, ino_t inode)
{
    struct stat info {};
    return fstat(folder, &info) == 0 && info.st_dev == device && info.st_ino == inode;
}

// One folder on the way down: its name in its parent, the parent's identity
// (to know the parent again on the way up) and the names inside that could
// not be removed, so they are not tried for ever.
struct Level {
    std::string name;
    dev_t parentDevice = 0;
    ino_t parentInode = 0;
    std::vector<std::string> stuck;
};

// Removes the non-folders directly inside; returns the name of a folder
// inside that is not stuck, or nothing.
std::optional<std::string> clearFiles(int folder, const std::vector<std::string>& stuck)
{
    const int listing = dup(folder);
    DIR* dir = listing >= 0 ? fdopendir(listing) : nullptr;
    if (!dir) {
        if (listing >= 0)
            close(listing);
        return std::nullopt;
    }
    std::optional<std::string> sub;
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat child {};
        if (fstatat(folder, name, &child, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!S_ISDIR(child.st_mode)) {
            unlinkat(folder, name, 0);
        } else if (!sub && std::find(stuck.begin(), stuck.end(), name) == stuck.end()) {
            sub = name;
        }
    }
    closedir(dir);
    return sub;
}

// The folder at the names below the top, opened afresh, never through a symlink.
int reopen(int top, const std::vector<Level>& levels)
{
    int folder = dup(top);
    for (size_t i = 1; i < levels.size() && folder >= 0; ++i) {
        const int next = openat(folder, levels[i].name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(folder);
        folder = next;
    }
    return folder;
}

// Removes everything inside an open folder. Walks down one folder at a time
// holding two descriptors at most, whatever the depth: a recursion holding
// one per level runs out of descriptors in a deep tree and leaves the rest
// behind. Works with O_NOFOLLOW, so a symlink inside is removed, never
// followed; the way back up is checked against each folder's identity.
void removeInside(int top)
{
    std::vector<Level> levels(1);
    int folder = dup(top);
    while (folder >= 0) {
        openUp(folder);
        if (const std::optional<std::string> sub = clearFiles(folder, levels.back().stuck)) {
            // A folder without read or search permission for its owner can't even be opened.
            struct stat info {};
            if (fstatat(folder, sub->c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && info.st_uid == geteuid()
                && (info.st_mode & S_IRWXU) != S_IRWXU)
                fchmodat(folder, sub->c_str(), (info.st_mode & 07777) | S_IRWXU, 0);
            const int child = openat(folder, sub->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0) {
                if (unlinkat(folder, sub->c_str(), AT_REMOVEDIR) != 0)
                    levels.back().stuck.push_back(*sub);
                continue;
            }
            struct stat here {};
            fstat(folder, &here);
            levels.push_back({*sub, here.st_dev, here.st_ino, {}});
            close(folder);
            folder = child;
            continue;
        }
        if (levels.size() == 1)
            break;
        const Level done = std::move(levels.back());
        levels.pop_back();
        int parent = openat(folder, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (parent >= 0 && !sameFolder(parent, done.parentDevice, done.parentInode)) {
            close(parent);
            parent = reopen(top, levels); // moved meanwhile: find the way again from the top
        }
        close(folder);
        if (parent >= 0 && unlinkat(parent, done.name.c_str(), AT_REMOVEDIR) != 0)
            levels.back().stuck.push_back(done.name);
        folder = parent;
    }
    if (folder >= 0)
        close(folder);
}

// The kernel copies within a file system; between two it refuses (EXDEV) and
// we read and write ourselves.
int copyBytes(int in, int out, off_t size)
{
    off_t left = size;
    while (left > 0) {
        const ssize_t copied = copy_file_range(in, nullptr, out, nullptr, size_t(left), 0);
        if (copied < 0) {
            if (errno == EINTR)
                continue;
            if (left == size && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP))
                break;
            return errno;
        }
        if (copied == 0)
            return EIO; // the file shrank while we copied: a short copy is no copy
        left -= copied;
    }
    std::vector<char> buffer(size_t(1) << 20);
    while (left > 0) {
        const ssize_t got = read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got < 0 ? errno : EIO; // ended before its size: a short copy is no copy
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = write(out, buffer.data() + done, size_t(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                return errno;
            done += put;
        }
        left -= got;
    }
    return 0;
}

// Copies one entry (file, symlink or folder tree) from one folder to another,
// keeping modes and symlinks and never following one. Used when a rename
// crosses file systems (a work folder on tmpfs, Applications on disk).
// Returns 0 or the errno of the first failure.
int copyEntry(int fromFolder, const char* fromName, int toFolder, const char* toName)
{
    struct stat info {};
    if (fstatat(fromFolder, fromName, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    const mode_t mode = info.st_mode & 07777 & ~mode_t(S_ISUID | S_ISGID);

    if (S_ISLNK(info.st_mode)) {
        std::string target(size_t(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        const ssize_t length = readlinkat(fromFolder, fromName, target.data(), target.size());
        if (length < 0 || size_t(length) >= target.size())
            return length < 0 ? errno : ENAMETOOLONG;
        target.resize(size_t(length));
        return symlinkat(target.c_str(), toFolder, toName) == 0 ? 0 : errno;
    }

    if (S_ISREG(info.st_mode)) {
        const int in = openat(fromFolder, fromName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (in < 0)
            return errno;
        const int out = openat(toFolder, toName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (out < 0) {
            const int error = errno;
            close(in);
            return error;
        }
        int error = copyBytes(in, out, info.st_size);
        if (error == 0 && fchmod(out, mode) != 0)
            error = errno;
        const timespec times[2] = {info.st_atim, info.st_mtim};
        futimens(out, times);
        if (close(out) != 0 && error == 0)
            error = errno;
        close(in);
        return error;
    }

    if (!S_ISDIR(info.st_mode))
        return EINVAL; // devices, fifos and sockets don't belong in a bundle

    if (mkdirat(toFolder, toName, S_IRWXU) != 0)
        return errno;
    const int from = openat(fromFolder, fromName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int to = openat(toFolder, toName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int error = (from < 0 || to < 0) ? errno : 0;
    // The listing gets its own descriptor: closedir() closes it, `from` stays ours.
    const int listing = error == 0 ? dup(from) : -1;
    DIR* dir = listing >= 0 ? fdopendir(listing) : nullptr;
    if (error == 0 && !dir) {
        error = errno;
        if (listing >= 0)
            close(listing);
    }
    while (error == 0) {
        errno = 0;
        const dirent* entry = readdir(dir);
        if (!entry) {
            error = errno;
            break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        error = copyEntry(from, entry->d_name, to, entry->d_name);
    }
    if (dir)
        closedir(dir);
    // The folder's own mode last, so a read-only folder can still be filled.
    if (error == 0 && fchmod(to, mode) != 0)
        error = errno;
    if (from >= 0)
        close(from);
    if (to >= 0)
        close(to);
    return error;
}

// Copies source to destination; on failure removes what it copied. Returns
// 0 or the errno of the first failure.
int copyOrNothing(const QString& source, const QString& destination)
{
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(destination);
    const int error = copyEntry(AT_FDCWD, from.constData(), AT_FDCWD, to.constData());
    // An existing destination was never ours to remove.
    if (error != 0 && error != EEXIST)
        remove(destination);
    return error;
}

} // namespace

Result<void> move(const QString& source, const QString& destination)
{
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(destination);
    if (renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return {};
    if (errno == EXDEV)
        return copyAcross(source, destination);
    if (errno != EINVAL && errno != ENOSYS)
        return moveError(source, destination, errno);
    // File systems without RENAME_NOREPLACE: check, then rename. The window
    // between the two is ours alone in practice (our own staging names).
    struct stat existing {};
    if (lstat(to.constData(), &existing) == 0)
        return moveError(source, destination, EEXIST);
    if (::rename(from.constData(), to.constData()) != 0)
        return errno == EXDEV ? copyAcross(source, destination) : moveError(source, destination, errno);
    return {};
}

Result<void> copy(const QString& source, const QString& destination)
{
    if (const int error = copyOrNothing(source, destination))
        return OsError::make(quoted(source) + QStringLiteral(" couldn't be copied to ")
                                 + quoted(QFileInfo(destination).path()),
                             error);
    return {};
}

Result<void> copyAcross(const QString& source, const QString& destination)
{
    if (const int error = copyOrNothing(source, destination))
        return moveError(source, destination, error);
    remove(source);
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

QString identity(const QString& path)
{
    struct stat info {};
    if (lstat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return QString::number(info.st_dev) + QLatin1Char(':') + QString::number(info.st_ino);
}

Result<void> createPrivate(const QString& folder)
{
    if (mkdir(QFile::encodeName(folder).constData(), S_IRWXU) != 0)
        return OsError::make(QStringLiteral("The folder ") + quoted(folder) + QStringLiteral(" couldn't be created"),
                             errno);
    return {};
}

bool isWritable(const QString& folder)
{
    // Creating an entry needs both write and search permission on the folder.
    return access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

} // namespace FileMoves
