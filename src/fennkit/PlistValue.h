#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One value of a property list, in plain C++: a text (UTF-8), a flag, a
// number, a list or a dictionary. Types a bundle's Info.plist has no use for
// (dates, data) read as `other`.
struct PlistValue {
    enum class Kind { other, text, boolean, integer, real, array, dictionary };

    Kind kind = Kind::other;
    std::string text;
    bool boolean = false;
    std::uint64_t integer = 0;
    double real = 0;
    std::vector<PlistValue> items;  // a list's items, or a dictionary's values
    std::vector<std::string> keys;  // a dictionary's keys, one for each item

    static PlistValue ofText(std::string value);
    static PlistValue of(Kind kind);

    // A dictionary's value under the key; nothing when absent or not a dictionary.
    const PlistValue* find(std::string_view key) const;
    // The value under the key when it is a text; any other type reads as nothing.
    std::optional<std::string> string(std::string_view key) const;
    // Sets the key of a dictionary (replacing its value, or appending it).
    void set(std::string key, PlistValue value);

    bool operator==(const PlistValue&) const = default;
};
