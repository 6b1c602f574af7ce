#pragma once

#include "fennkit/Release.h"

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <string>
#include <string_view>

// The maker's update list: an issue stamp and the newest release of each app,
// keyed by app identifier.
struct Manifest {
    std::string issued;
    std::map<std::string, Release> apps;

    bool operator==(const Manifest&) const = default;

    // Throws JsonShapeError, with the reason, when the text is not a manifest.
    static Manifest fromText(std::string_view text);
    std::string toText() const;
};

void to_json(nlohmann::json& json, const Manifest& manifest);
void from_json(const nlohmann::json& json, Manifest& manifest);
