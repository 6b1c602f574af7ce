#pragma once

#include <cstdint>
#include <string>

// One member of a zip archive as its central directory lists it.
struct ZipMember {
    enum class Kind { directory, file, symlink };
    static constexpr std::uint16_t stored = 0;
    static constexpr std::uint16_t deflated = 8;

    std::string name;
    Kind kind = Kind::file;
    unsigned mode = 0; // permission bits (07777), from the Unix attributes
    std::uint16_t method = stored;
    std::uint16_t flags = 0;
    std::uint32_t crc32 = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    std::uint64_t localOffset = 0; // where its local header starts
    // Where the next member's local header (or the directory) starts: its
    // header, data and data descriptor all lie before this.
    std::uint64_t end = 0;

    std::uint64_t span() const { return end - localOffset; }
    bool operator==(const ZipMember&) const = default;
};
