#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Standard, padded Base64 (RFC 4648 section 4). Decoding is strict: no white
// space, no missing padding, nothing after the last quantum.
class Base64 {
public:
    static std::string encode(std::span<const unsigned char> bytes);
    static std::optional<std::vector<unsigned char>> decode(std::string_view text);
};
