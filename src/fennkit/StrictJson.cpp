/*
 * Checks the JSON type of a member before converting it, because nlohmann's own conversion would,
 * for one, quietly turn a float into an integer. The typed getters look their key up through
 * member, so a missing key gives the same message in each.
 */
#include "fennkit/StrictJson.h"

#include <nlohmann/json.hpp>

#include <limits>

const nlohmann::json& StrictJson::member(const nlohmann::json& object, const char* key)
{
    // find also gives end() when the value is not an object, which then reads as a missing key.
    const auto found = object.find(key);
    if (found == object.end())
        throw JsonShapeError(std::string("missing key \"") + key + "\"");
    return *found;
}

void StrictJson::requireObject(const nlohmann::json& value, const std::string& what)
{
    if (!value.is_object())
        throw JsonShapeError(what + " is not a JSON object");
}

const nlohmann::json& StrictJson::object(const nlohmann::json& parent, const char* key)
{
    const nlohmann::json& value = member(parent, key);
    requireObject(value, std::string("\"") + key + "\"");
    return value;
}

std::string StrictJson::text(const nlohmann::json& object, const char* key)
{
    const nlohmann::json& value = member(object, key);
    if (!value.is_string())
        throw JsonShapeError(std::string("\"") + key + "\" is not a string");
    return value.get<std::string>();
}

std::int64_t StrictJson::integer(const nlohmann::json& object, const char* key)
{
    const nlohmann::json& value = member(object, key);
    // Tested first because is_number_integer is true for unsigned values too. 9223372036854775808,
    // one above the signed maximum, would otherwise come out negative.
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            throw JsonShapeError(std::string("\"") + key + "\" is beyond the 64-bit range");
        return static_cast<std::int64_t>(unsignedValue);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    throw JsonShapeError(std::string("\"") + key + "\" is not an integer");
}
