#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <string_view>

// One item of a sealed bundle: a folder, a regular file (size and SHA-256) or a
// symlink (its target text). The path is relative to the bundle, "/"-separated,
// "." for the bundle folder itself.
struct SealEntry {
    enum class Kind { directory, file, symlink };

    std::string path;
    Kind kind = Kind::file;
    unsigned mode = 0; // permission bits (07777); symlinks have none
    std::int64_t size = 0;
    std::string sha256;
    std::string target;

    bool operator==(const SealEntry&) const = default;

    static std::string_view kindName(Kind kind);
    // Why `actual` does not match this sealed entry (same path assumed); empty when it does.
    std::string differenceFrom(const SealEntry& actual) const;
    static std::string modeText(unsigned mode);
};

// Throws JsonShapeError for a wrong shape, a bad mode, digest or path.
void from_json(const nlohmann::json& json, SealEntry& entry);
