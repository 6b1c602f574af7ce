/*
 * Converts the manifest to JSON text and back; nlohmann::json finds the to_json and from_json pair
 * by argument-dependent lookup, for each Release as well.
 */
#include "fennkit/Manifest.h"

#include "fennkit/StrictJson.h"

#include <nlohmann/json.hpp>

void to_json(nlohmann::json& json, const Manifest& manifest)
{
    json = nlohmann::json {{"issued", manifest.issued}, {"apps", manifest.apps}};
}

void from_json(const nlohmann::json& json, Manifest& manifest)
{
    StrictJson::requireObject(json, "the manifest");
    // Filled aside and moved at the end, so a throw leaves the caller's manifest untouched.
    Manifest decoded;
    decoded.issued = StrictJson::text(json, "issued");
    for (const auto& [id, release] : StrictJson::object(json, "apps").items()) {
        try {
            decoded.apps.emplace(id, release.get<Release>());
        } catch (const JsonShapeError& error) {
            throw JsonShapeError("app \"" + id + "\": " + error.what());
        }
    }
    manifest = std::move(decoded);
}

Manifest Manifest::fromText(std::string_view text)
{
    // The final false makes bad syntax a discarded value instead of nlohmann's own exception.
    const auto json = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (json.is_discarded())
        throw JsonShapeError("not valid JSON");
    return json.get<Manifest>();
}

std::string Manifest::toText() const
{
    return nlohmann::json(*this).dump(2) + "\n";
}
