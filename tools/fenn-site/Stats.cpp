/*
 * Counts what the site answered per path under one mutex, since connection threads report at the
 * same time. Site::answer adds a hit once the response has its status, while body bytes arrive
 * separately through addBytes, so the two maps can hold different paths.
 */
#include "Stats.h"

namespace {

nlohmann::json orNull(const std::optional<std::string>& s)
{
    return s ? nlohmann::json(*s) : nlohmann::json(nullptr);
}

} // namespace

void Stats::record(const std::string& path, Hit hit)
{
    std::lock_guard lock(mutex_);
    hits_[path].push_back(std::move(hit));
}

void Stats::addBytes(const std::string& path, std::uint64_t count)
{
    std::lock_guard lock(mutex_);
    bytes_[path] += count;
}

void Stats::clear()
{
    std::lock_guard lock(mutex_);
    hits_.clear();
    bytes_.clear();
}

nlohmann::json Stats::toJson() const
{
    std::lock_guard lock(mutex_);
    auto paths = nlohmann::json::object();
    // The total runs over bytes_ alone, so it includes bytes of a path that has no hit, for
    // example one whose body was still leaving when clear() ran. Such a path gets no entry under
    // "paths".
    std::uint64_t total = 0;
    for (const auto& [path, count] : bytes_)
        total += count;
    for (const auto& [path, hits] : hits_) {
        auto requests = nlohmann::json::array();
        for (const auto& h : hits)
            requests.push_back({{"method", h.method},
                                {"range", orNull(h.range)},
                                {"ifRange", orNull(h.ifRange)},
                                {"status", h.status},
                                {"fault", orNull(h.fault)}});
        // A path answered without any file bytes, such as one with an injected status, has no
        // entry here and reports 0.
        const auto sent = bytes_.find(path);
        paths[path] = {{"count", hits.size()},
                       {"bytes", sent == bytes_.end() ? 0 : sent->second},
                       {"requests", std::move(requests)}};
    }
    return {{"bytes", total}, {"paths", std::move(paths)}};
}
