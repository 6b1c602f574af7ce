/*
 * Computes SHA-256 digests of files, open descriptors and memory blocks, and spells them as
 * lowercase hex. A path is opened here and handed on as a descriptor; both descriptor overloads
 * first size the instance's buffer and then run the same read-and-update loop. That order matters:
 * the loop reads into whatever capacity is already reserved, and with none a read of zero bytes
 * would pass for the end of the file. The memory and hex helpers are static and touch neither
 * buffer nor context.
 */
#include "fennkit/FileDigest.h"

#include "fennkit/Fd.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

[[noreturn]] void throwErrno(int error, const std::string& name)
{
    throw std::system_error(error, std::generic_category(), name);
}

} // namespace

FileDigest::FileDigest()
    : md_(EVP_MD_fetch(nullptr, "SHA256", nullptr)),
      context_(EVP_MD_CTX_new())
{
    // A destructor does not run when its constructor throws, so whichever of the two was obtained
    // is freed here; both OpenSSL calls accept null.
    if (!md_ || !context_) {
        EVP_MD_free(md_);
        EVP_MD_CTX_free(context_);
        throw std::runtime_error("OpenSSL has no SHA-256");
    }
}

FileDigest::~FileDigest()
{
    EVP_MD_CTX_free(context_);
    EVP_MD_free(md_);
}

FileDigest::Bytes FileDigest::ofFile(const std::filesystem::path& path)
{
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throwErrno(errno, path.string());
    // Closes the descriptor also when the reading below throws.
    const Fd file(fd);
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    return ofDescriptor(fd, path.string());
}

void FileDigest::reserveFor(int fd)
{
    struct stat status {};
    const bool sized = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= 0;
    reserve(sized ? status.st_size : -1);
}

// -1: a pipe, or a size unknown.
void FileDigest::reserve(std::int64_t size)
{
    constexpr std::size_t smallest = 64 * 1024;
    // A 10,000-byte file gets 64 KiB, a 1 MiB file exactly 1 MiB, and a 1 GiB file or an unknown
    // size 4 MiB.
    const std::size_t wanted = size < 0 ? chunkSize : std::clamp(static_cast<std::size_t>(size), smallest, chunkSize);
    if (wanted > capacity_) {
        buffer_ = std::make_unique_for_overwrite<unsigned char[]>(wanted);
        capacity_ = wanted;
    }
}

FileDigest::Bytes FileDigest::ofDescriptor(int fd, const std::string& nameForErrors)
{
    reserveFor(fd);
    return digestOf(fd, nameForErrors, -1);
}

FileDigest::Bytes FileDigest::ofDescriptor(int fd, const std::string& nameForErrors, std::int64_t size)
{
    reserve(size);
    return digestOf(fd, nameForErrors, size);
}

FileDigest::Bytes FileDigest::digestOf(int fd, const std::string& nameForErrors, std::int64_t size)
{
    // Starting anew discards whatever an earlier digest that threw midway left in the context.
    if (EVP_DigestInit_ex2(context_, md_, nullptr) != 1)
        throw std::runtime_error("SHA-256 could not start");
    std::uint64_t done = 0;
    for (;;) {
        // Up to the size and one byte more: a regular file of that size then
        // answers short, and a larger one shows that it grew.
        std::size_t wanted = capacity_;
        if (size >= 0 && done <= static_cast<std::uint64_t>(size))
            wanted = static_cast<std::size_t>(std::min<std::uint64_t>(capacity_, static_cast<std::uint64_t>(size) - done + 1));
        const ssize_t count = ::read(fd, buffer_.get(), wanted);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            throwErrno(errno, nameForErrors);
        }
        if (count == 0)
            break;
        EVP_DigestUpdate(context_, buffer_.get(), static_cast<std::size_t>(count));
        done += static_cast<std::uint64_t>(count);
        // For a size of 1000 the read asks for 1001 bytes: 1000 back means the end, without
        // another read. If 1001 come back the file has grown, `done` passes the size, and reading
        // goes on in full buffers until a read returns 0.
        if (size >= 0 && done == static_cast<std::uint64_t>(size) && static_cast<std::size_t>(count) < wanted)
            break;
    }
    Bytes digest {};
    unsigned int length = 0;
    EVP_DigestFinal_ex(context_, digest.data(), &length);
    return digest;
}

FileDigest::Bytes FileDigest::ofBytes(const void* data, std::size_t size)
{
    Bytes digest {};
    unsigned int length = 0;
    if (EVP_Digest(data, size, digest.data(), &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    return digest;
}

std::string FileDigest::hex(const Bytes& digest)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text(digest.size() * 2, '0');
    for (std::size_t i = 0; i < digest.size(); ++i) {
        // The high half comes first: 0xA7 becomes "a7".
        text[2 * i] = digits[digest[i] >> 4];
        text[2 * i + 1] = digits[digest[i] & 0x0F];
    }
    return text;
}
