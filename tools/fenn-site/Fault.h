#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// One injected misbehaviour of the site for one request path.
struct Fault {
    enum class Kind {
        Drop,     // close the connection after `after` body bytes
        Redirect, // answer `status` (30x) with Location `location`
        Status,   // answer `status` with a short text body
        Delay,    // wait `ms` before answering normally
        Stall,    // send headers and `after` body bytes, pause `ms`, then go on
        Whole     // answer a range with the whole file (200), as a site without ranges does
    };

    std::string path;
    Kind kind = Kind::Status;
    std::optional<int> times; // requests still to affect; nothing = every request
    std::uint64_t after = 0;
    int status = 0;
    std::string location;
    int ms = 0;
    int served = 0; // requests affected so far

    // Reads {"path": "/x", "kind": "drop", "after": 100, "times": 2, ...};
    // throws std::invalid_argument with a message for the admin's answer.
    static Fault fromJson(const nlohmann::json& j);
    nlohmann::json toJson() const;

    static const char* name(Kind kind);
    bool shapesBody() const { return kind == Kind::Drop || kind == Kind::Stall; }
};
