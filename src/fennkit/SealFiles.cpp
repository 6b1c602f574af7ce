/*
 * Loads a bundle's listing and signature into memory, or writes both out, without looking into
 * their content. Reading opens the seal folder once and takes each file relative to that
 * descriptor, so both come from the same folder even if its path is replaced in between. The file
 * checks are made on the opened descriptor rather than on the path, for the same reason. Problems
 * found in reading become SealFailure, those in writing std::system_error.
 */
#include "fennkit/SealFiles.h"

#include "fennkit/BundleTree.h"
#include "fennkit/Fd.h"
#include "fennkit/Seal.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace {

// A listing of a bundle with hundreds of thousands of files stays far below this.
constexpr std::int64_t maximumSize = 64 * 1024 * 1024;

// The same OS wording as the std::system_error the tree walk throws.
SealFailure cannotRead(const std::string& path, int error)
{
    return SealFailure("cannot read " + path + ": " + std::generic_category().message(error));
}

// `name` in the opened seal folder, or the error that opening that folder met.
std::string readPlainFile(const Fd& sealFolder, int folderError, std::string_view name, const std::string& path)
{
    int error = folderError;
    Fd file;
    // Without a folder the file stays invalid and the folder's error picks the message below, so a
    // missing seal folder also reads as "not sealed".
    if (sealFolder.valid()) {
        // O_NOFOLLOW makes a symlink fail with ELOOP, which has its own message below. O_NONBLOCK
        // keeps the open from waiting on a FIFO without a writer, so that the S_ISREG check gets
        // to refuse it.
        file = Fd(::openat(sealFolder.get(), std::string(name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
        error = file.valid() ? 0 : errno;
    }
    if (!file.valid()) {
        if (error == ENOENT)
            throw SealFailure("not sealed: no " + path);
        if (error == ELOOP)
            throw SealFailure("symlink in place of " + path);
        throw cannotRead(path, error);
    }
    struct stat status;
    if (::fstat(file.get(), &status) != 0)
        throw cannotRead(path, errno);
    if (!S_ISREG(status.st_mode))
        throw SealFailure("special file: " + path);
    if (status.st_nlink != 1)
        throw SealFailure("hard link: " + path);
    // Must come before the buffer is allocated, since the file's own size decides how much memory
    // that takes.
    if (status.st_size > maximumSize)
        throw SealFailure("seal too large: " + path);
    std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::read(file.get(), bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throw cannotRead(path, errno);
        // End of file before the buffer is full means the file has shrunk since fstat.
        if (count == 0)
            throw SealFailure("changed while reading: " + path);
        done += static_cast<std::size_t>(count);
    }
    return bytes;
}

void writeFile(const std::filesystem::path& path, std::string_view bytes)
{
    const Fd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    // The mode given to open is narrowed by the umask and ignored for an existing file; with umask
    // 077 a new file would end up 0600. fchmod sets 0644 in both cases.
    if (!file.valid() || ::fchmod(file.get(), 0644) != 0)
        throw std::system_error(errno, std::generic_category(), path.string());
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::write(file.get(), bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throw std::system_error(errno, std::generic_category(), path.string());
        done += static_cast<std::size_t>(count);
    }
}

} // namespace

SealFiles::Content SealFiles::read(int folderFd, std::string_view bundlePath)
{
    const std::string prefix = bundlePath == "." ? std::string() : std::string(bundlePath) + "/";
    // The folder is opened (no symlink followed) once for both files; a
    // failure there is reported for the listing, as opening it would.
    int folderError = 0;
    const Fd sealFolder = BundleTree::openBelow(folderFd, prefix + std::string(Seal::folder), true, folderError);
    Content content;
    content.listing = readPlainFile(sealFolder, folderError, Seal::listingName, prefix + std::string(Seal::listingPath));
    content.signature = readPlainFile(sealFolder, folderError, Seal::signatureName, prefix + std::string(Seal::signaturePath));
    return content;
}

// The seal folder must exist already, as O_CREAT makes the files but not the folder that holds
// them.
void SealFiles::write(const std::filesystem::path& bundle, std::string_view listing, std::string_view signature)
{
    const std::filesystem::path folder = bundle / Seal::folder;
    writeFile(folder / Seal::listingName, listing);
    writeFile(folder / Seal::signatureName, signature);
}
