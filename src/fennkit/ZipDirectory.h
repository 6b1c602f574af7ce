#pragma once

#include "fennkit/ZipMember.h"

#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

// An archive layout this reader doesn't take; its message is the reason.
class ZipLayoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a zip archive's end record and central directory from bytes fetched
// apart from the rest, so that single members can be fetched by their place.
// Strict: it takes only what it fully understands (one disk, no zip64, stored
// or deflated members, nothing encrypted, no stored member with a data
// descriptor, Unix modes) and refuses a directory that points outside the
// archive, members that overlap or repeat a name. Every refusal throws
// ZipLayoutError.
class ZipDirectory {
public:
    static constexpr std::uint64_t endRecordSize = 22;
    static constexpr std::uint64_t localHeaderSize = 30;
    // The archive's last bytes that surely hold its end record (the longest comment included).
    static constexpr std::uint64_t tailSize = endRecordSize + 0xFFFF;

    struct Location {
        std::uint64_t offset = 0;
        std::uint64_t size = 0;
        std::uint64_t entries = 0;
        bool operator==(const Location&) const = default;
    };

    // Where the central directory lies, from the archive's last bytes (up to tailSize).
    static Location locate(std::string_view tail, std::uint64_t archiveSize);
    // The members the directory's bytes list, sorted by their place in the archive.
    static std::vector<ZipMember> read(std::string_view directory, const Location& where, std::uint64_t archiveSize);
    // Where the member's data starts, from the bytes of its span (its local
    // header first); refuses a local header that disagrees with the directory
    // or data that would run past the span.
    static std::uint64_t dataStart(std::string_view span, const ZipMember& member);
};
