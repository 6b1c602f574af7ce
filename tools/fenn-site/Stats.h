#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// What the site answered, per path, so tests can assert how a client behaved
// (how many requests, which ranges it asked for, how many 206s it got).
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
    void clear();
    // {"paths": {"/x": {"count": 2, "requests": [{"method", "range", "ifRange", "status", "fault"}]}}}
    nlohmann::json toJson() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::vector<Hit>> hits_;
};
