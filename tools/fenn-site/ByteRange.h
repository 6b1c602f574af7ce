#pragma once

#include <cstdint>
#include <string>

// One "Range: bytes=…" request resolved against a file of known size.
// Several ranges in one header are answered with the whole file, which the
// protocol allows and no client of this site asks for.
struct ByteRange {
    enum class Kind {
        Whole,        // no usable range: answer 200 with everything
        Part,         // answer 206 with [first, last]
        Unsatisfiable // answer 416
    };
    Kind kind = Kind::Whole;
    std::uint64_t first = 0;
    std::uint64_t last = 0; // inclusive

    static ByteRange parse(const std::string& header, std::uint64_t size);

    std::uint64_t length() const { return last - first + 1; }
    // "bytes 10-99/100", or "bytes */100" for an unsatisfiable range.
    std::string contentRange(std::uint64_t size) const;
};
