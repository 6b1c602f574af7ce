/*
 * Loads and stores a raw private key through POSIX calls, so that flags, mode and flushing are
 * under control. Reading accepts one exact length and wipes its stack buffer on the way out;
 * writing makes a new file or fails.
 */
#include "KeyFile.h"

#include "ToolError.h"
#include "fennkit/Fd.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

Ed25519::Seed KeyFile::read(const std::filesystem::path& path)
{
    const Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid())
        throw ToolError("cannot read key " + path.string() + ": " + std::strerror(errno));
    Ed25519::Seed seed {};
    // One byte more than a seed, to tell a longer file from a seed.
    unsigned char bytes[Ed25519::seedSize + 1];
    std::size_t length = 0;
    for (;;) {
        // A read may deliver fewer bytes than asked for, so the loop appends until the file ends
        // or all 33 bytes are filled. A 40-byte file stops at 33 and fails the length check.
        const ssize_t count = ::read(file.get(), bytes + length, sizeof bytes - length);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            sodium_memzero(bytes, sizeof bytes);
            throw ToolError("cannot read key " + path.string() + ": " + std::strerror(errno));
        }
        if (count == 0 || (length += static_cast<std::size_t>(count)) == sizeof bytes)
            break;
    }
    if (length != Ed25519::seedSize) {
        sodium_memzero(bytes, sizeof bytes);
        throw ToolError("bad key " + path.string() + ": not a 32-byte Ed25519 private key");
    }
    std::memcpy(seed.data(), bytes, seed.size());
    // Clears only the local buffer. The returned seed is the caller's to wipe, as ScopedSeed does.
    sodium_memzero(bytes, sizeof bytes);
    return seed;
}

void KeyFile::create(const std::filesystem::path& path, const Ed25519::Seed& seed)
{
    // O_EXCL makes the open fail when the name exists, even as a symbolic link, so an earlier key
    // cannot be overwritten.
    const Fd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.valid())
        throw ToolError("cannot create key " + path.string() + ": " + std::strerror(errno));
    // The umask can only take bits away from 0600, but say it explicitly.
    if (::fchmod(file.get(), 0600) != 0
        || ::write(file.get(), seed.data(), seed.size()) != static_cast<ssize_t>(seed.size())
        || ::fsync(file.get()) != 0) {
        // Saved first because unlink may change errno. The unlink keeps a half-written key from
        // staying behind.
        const int error = errno;
        ::unlink(path.c_str());
        throw ToolError("cannot write key " + path.string() + ": " + std::strerror(error));
    }
}
