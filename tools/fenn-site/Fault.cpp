/*
 * Turns the JSON description of a fault into a checked Fault and back. fromJson() checks the
 * fields common to all kinds first, then those its kind uses, and the first bad one throws through
 * refuse(). Fields that the kind does not use are ignored and keep their defaults, and toJson()
 * leaves them out.
 */
#include "Fault.h"

#include <array>
#include <stdexcept>
#include <utility>

namespace {

// Both directions use this table: a kind without an entry could not be read by fromJson() and
// would print as "?". The array's size has to grow with it.
constexpr std::array<std::pair<Fault::Kind, const char*>, 6> kinds = {{
    {Fault::Kind::Drop, "drop"},
    {Fault::Kind::Redirect, "redirect"},
    {Fault::Kind::Status, "status"},
    {Fault::Kind::Delay, "delay"},
    {Fault::Kind::Stall, "stall"},
    {Fault::Kind::Whole, "whole"},
}};

[[noreturn]] void refuse(const std::string& why)
{
    throw std::invalid_argument(why);
}

// An integer field within [low, high]; `fallback` when absent (nothing = required).
long long integer(const nlohmann::json& j, const char* key, long long low, long long high,
                  std::optional<long long> fallback)
{
    if (!j.contains(key)) {
        if (!fallback)
            refuse(std::string("\"") + key + "\" is required");
        return *fallback;
    }
    const auto& v = j.at(key);
    // This refuses 5.0, true and null as well as strings.
    if (!v.is_number_integer())
        refuse(std::string("\"") + key + "\" must be an integer");
    // An unsigned value above the long long range wraps to a negative one here, and the range
    // check refuses it since every caller's `low` is at least 0.
    const auto n = v.get<long long>();
    if (n < low || n > high)
        refuse(std::string("\"") + key + "\" is out of range");
    return n;
}

// One hour, which also fits the int that `ms` is cast to.
constexpr long long maxMs = 3'600'000;

} // namespace

const char* Fault::name(Kind kind)
{
    for (const auto& [k, n] : kinds)
        if (k == kind)
            return n;
    return "?";
}

Fault Fault::fromJson(const nlohmann::json& j)
{
    if (!j.is_object())
        refuse("a fault is a JSON object");
    Fault f;
    if (!j.contains("path") || !j.at("path").is_string())
        refuse("\"path\" is required");
    f.path = j.at("path").get<std::string>();
    if (f.path.empty() || f.path.front() != '/')
        refuse("\"path\" must start with /");

    if (!j.contains("kind") || !j.at("kind").is_string())
        refuse("\"kind\" is required");
    const auto kind = j.at("kind").get<std::string>();
    bool known = false;
    for (const auto& [k, n] : kinds)
        if (kind == n) {
            f.kind = k;
            known = true;
        }
    if (!known)
        refuse("unknown kind \"" + kind + "\"");

    // Left out, `times` stays empty and the fault has no limit; 0 is out of range.
    if (j.contains("times"))
        f.times = static_cast<int>(integer(j, "times", 1, 1'000'000, std::nullopt));

    switch (f.kind) {
    case Kind::Drop:
        f.after = static_cast<std::uint64_t>(integer(j, "after", 0, INT64_MAX, std::nullopt));
        break;
    case Kind::Redirect:
        f.status = static_cast<int>(integer(j, "status", 300, 399, 302));
        if (!j.contains("location") || !j.at("location").is_string() || j.at("location").get<std::string>().empty())
            refuse("\"location\" is required");
        f.location = j.at("location").get<std::string>();
        // A line break in the value would end the Location header early and start another.
        if (f.location.find_first_of("\r\n") != std::string::npos)
            refuse("\"location\" must be one line");
        break;
    case Kind::Status:
        f.status = static_cast<int>(integer(j, "status", 200, 599, std::nullopt));
        break;
    case Kind::Delay:
        f.ms = static_cast<int>(integer(j, "ms", 0, maxMs, std::nullopt));
        break;
    case Kind::Stall:
        f.ms = static_cast<int>(integer(j, "ms", 0, maxMs, std::nullopt));
        // Unlike a drop, a stall may leave `after` out; 0 pauses before the first body byte.
        f.after = static_cast<std::uint64_t>(integer(j, "after", 0, INT64_MAX, 0));
        break;
    case Kind::Whole:
        break;
    }
    return f;
}

nlohmann::json Fault::toJson() const
{
    nlohmann::json j = {{"path", path}, {"kind", name(kind)}, {"served", served}};
    j["times"] = times ? nlohmann::json(*times) : nlohmann::json(nullptr);
    switch (kind) {
    case Kind::Drop:
        j["after"] = after;
        break;
    case Kind::Redirect:
        j["status"] = status;
        j["location"] = location;
        break;
    case Kind::Status:
        j["status"] = status;
        break;
    case Kind::Delay:
        j["ms"] = ms;
        break;
    case Kind::Stall:
        j["ms"] = ms;
        j["after"] = after;
        break;
    case Kind::Whole:
        break;
    }
    return j;
}
