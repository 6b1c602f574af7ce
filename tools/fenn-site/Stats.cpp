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

void Stats::clear()
{
    std::lock_guard lock(mutex_);
    hits_.clear();
}

nlohmann::json Stats::toJson() const
{
    std::lock_guard lock(mutex_);
    auto paths = nlohmann::json::object();
    for (const auto& [path, hits] : hits_) {
        auto requests = nlohmann::json::array();
        for (const auto& h : hits)
            requests.push_back({{"method", h.method},
                                {"range", orNull(h.range)},
                                {"ifRange", orNull(h.ifRange)},
                                {"status", h.status},
                                {"fault", orNull(h.fault)}});
        paths[path] = {{"count", hits.size()}, {"requests", std::move(requests)}};
    }
    return {{"paths", std::move(paths)}};
}
