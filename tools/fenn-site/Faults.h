#pragma once

#include "Fault.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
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

    // The pace of every file body, per connection: bytes a second, 0 for as
    // fast as the connection goes. Kept across clear(); reset() sets it too.
    void setRate(std::uint64_t bytesPerSecond) { rate_ = bytesPerSecond; }
    std::uint64_t rate() const { return rate_; }

    // Sleeps `ms`, cut short by stop(); false when cut short.
    bool pause(int ms);
    // Wakes every pause for good, so the server can shut down promptly.
    void stop();

private:
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Fault> faults_;
    bool stopping_ = false;
    std::atomic<std::uint64_t> rate_{0};
};
