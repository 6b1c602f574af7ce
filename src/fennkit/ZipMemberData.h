#pragma once

#include "fennkit/ZipMember.h"

#include <cstdint>
#include <functional>
#include <string>

// The bytes of one zip member, read from the archive's file at their place,
// inflated when deflated, and checked against the directory's size and CRC-32
// as they come out. Damaged data throws ZipLayoutError, a failing read or
// write std::system_error.
class ZipMemberData {
public:
    using Sink = std::function<void(const char* data, std::size_t size)>;

    // Hands the bytes to the sink piece by piece, at most 1 MiB at a time.
    static void extract(int archiveFd, const ZipMember& member, std::uint64_t dataStart, const Sink& sink);
    // The bytes in memory; refused when the directory lists more than `limit`.
    static std::string read(int archiveFd, const ZipMember& member, std::uint64_t dataStart, std::uint64_t limit);
};
