#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <stdexcept>
#include <string>

// A JSON document that does not have the exact shape a FennKit type requires.
class JsonShapeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Typed access to required object members: a missing key or any other JSON
// type than the one asked for throws JsonShapeError. Integers are JSON integers
// within the signed 64-bit range, never floats ("1.0") or strings ("5").
class StrictJson {
public:
    static const nlohmann::json& member(const nlohmann::json& object, const char* key);
    static const nlohmann::json& object(const nlohmann::json& parent, const char* key);
    static std::string text(const nlohmann::json& object, const char* key);
    static std::int64_t integer(const nlohmann::json& object, const char* key);
    static void requireObject(const nlohmann::json& value, const std::string& what);
};
