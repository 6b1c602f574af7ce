#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

struct evp_md_st;
struct evp_md_ctx_st;

// Streaming SHA-256 of files through OpenSSL's EVP interface (it uses the CPU's
// SHA instructions). One instance keeps its 4 MiB buffer and digest context, so
// hashing thousands of files costs no allocation per file. Not thread-safe:
// one instance per thread.
class FileDigest {
public:
    static constexpr std::size_t chunkSize = 4 * 1024 * 1024;
    using Bytes = std::array<unsigned char, 32>;

    FileDigest();
    ~FileDigest();
    FileDigest(const FileDigest&) = delete;
    FileDigest& operator=(const FileDigest&) = delete;

    // All throw std::system_error with the OS error when opening or reading fails.
    Bytes ofFile(const std::filesystem::path& path);
    Bytes ofDescriptor(int fd, const std::string& nameForErrors);
    // The same for a regular file whose size the caller has just stat'ed. The
    // whole file is read whatever it is; the size sizes the buffer, and a read
    // that stops short exactly at it is taken for the end, which spares a
    // last read per file.
    Bytes ofDescriptor(int fd, const std::string& nameForErrors, std::int64_t size);

    static Bytes ofBytes(const void* data, std::size_t size);
    static std::string hex(const Bytes& digest);

private:
    // Grown to the largest file read so far, up to chunkSize: the digests of
    // a bundle of small files never need 4 MiB.
    void reserveFor(int fd);
    void reserve(std::int64_t size);
    // Reads the descriptor to its end into the buffer reserved; `size` as
    // above, or -1.
    Bytes digestOf(int fd, const std::string& nameForErrors, std::int64_t size);

    evp_md_st* md_ = nullptr;
    evp_md_ctx_st* context_ = nullptr;
    std::unique_ptr<unsigned char[]> buffer_;
    std::size_t capacity_ = 0;
};
