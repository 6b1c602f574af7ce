#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// What the site answered, per path, so tests can assert how a client behaved
// (how many requests, which ranges it asked for, how many 206s it got, how many
// bytes of files it was sent).
class Stats {
public:
    struct Hit {
        std::string method;
        std::optional<std::string> range;   // the Range header as sent
        std::optional<std::string> ifRange; // the If-Range header as sent
        int status = 0;
        std::optional<std::string> fault; // the kind of fault applied
    };

    void record(const std::string& path, Hit hit);
    // Body bytes of a file as they leave, also of answers cut short.
    void addBytes(const std::string& path, std::uint64_t count);
    void clear();
    // {"bytes": N, "paths": {"/x": {"count": 2, "bytes": N, "requests": [{"method", "range", "ifRange", "status",
    // "fault"}]}}}
    nlohmann::json toJson() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::vector<Hit>> hits_;
    std::map<std::string, std::uint64_t> bytes_;
};
