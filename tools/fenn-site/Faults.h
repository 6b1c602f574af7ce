#pragma once

#include "Fault.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// The faults in force, shared by all connection threads. For each request the
// first fault of its path that still has requests to affect is taken, so faults
// added in order play out in order (two drops, then a 500, then normal).
class Faults {
public:
    void add(Fault fault);
    std::optional<Fault> take(const std::string& path);
    void clear();
    nlohmann::json toJson() const;

    // Sleeps `ms`, cut short by stop(); false when cut short.
    bool pause(int ms);
    // Wakes every pause for good, so the server can shut down promptly.
    void stop();

private:
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Fault> faults_;
    bool stopping_ = false;
};
