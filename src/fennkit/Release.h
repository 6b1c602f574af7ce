#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>

// The newest release of one app as the signed manifest names it.
struct Release {
    std::string version;
    std::string build;
    std::string url;
    std::int64_t size = 0;
    std::string sha256;
    std::string bundleID;
    std::int64_t minMacOS = 0;
    std::string notes;

    bool operator==(const Release&) const = default;
};

// Every key required with its exact JSON type; unknown keys ignored.
// from_json throws JsonShapeError.
void to_json(nlohmann::json& json, const Release& release);
void from_json(const nlohmann::json& json, Release& release);
