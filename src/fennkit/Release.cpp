/*
 * Maps a Release to a JSON object and back, one key for each field. The two functions must agree
 * on keys and types, or what one writes the other rejects.
 */
#include "fennkit/Release.h"

#include "fennkit/StrictJson.h"

#include <nlohmann/json.hpp>

void to_json(nlohmann::json& json, const Release& release)
{
    // A braced list made up of pairs that start with a string becomes a JSON object, not an array.
    json = nlohmann::json {
        {"version", release.version},
        {"build", release.build},
        {"url", release.url},
        {"size", release.size},
        {"sha256", release.sha256},
        {"bundleID", release.bundleID},
        {"minMacOS", release.minMacOS},
        {"notes", release.notes},
    };
}

void from_json(const nlohmann::json& json, Release& release)
{
    StrictJson::requireObject(json, "a release");
    // Filled aside, so a throw at a later key cannot leave the caller's release half changed.
    Release decoded;
    decoded.version = StrictJson::text(json, "version");
    decoded.build = StrictJson::text(json, "build");
    decoded.url = StrictJson::text(json, "url");
    decoded.size = StrictJson::integer(json, "size");
    decoded.sha256 = StrictJson::text(json, "sha256");
    decoded.bundleID = StrictJson::text(json, "bundleID");
    decoded.minMacOS = StrictJson::integer(json, "minMacOS");
    decoded.notes = StrictJson::text(json, "notes");
    release = std::move(decoded);
}
