#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// Reading version and build texts as numbers, as the update check compares them.
class VersionText {
public:
    // Pieces between dots (empty pieces dropped), each the value of its leading
    // run of Unicode numeric characters read as an ASCII decimal; 0 when that
    // run is empty, not ASCII decimal, or beyond 64 bits.
    static std::vector<std::int64_t> components(std::string_view version);

    // The whole text as a decimal: ASCII digits, optionally after one '+' or '-'.
    static std::optional<std::int64_t> integer(std::string_view text);
};
