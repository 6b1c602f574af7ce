/*
 * Keeps the alerts service's memory behind a single mutex, which each method holds for its whole
 * body. Results are returned by value, so no reference to guarded data gets out. The mutex is not
 * recursive, so a method must not call another locking method of the same object.
 */
#include "AlertsState.h"

void AlertsState::pair(const std::string& token)
{
    std::lock_guard lock(mutex_);
    // A new token's entry starts at 0, so its first pairing makes it 1.
    ++phones_[token];
}

void AlertsState::setPhones(const std::string& token, int phones)
{
    std::lock_guard lock(mutex_);
    // Erasing instead of storing 0 keeps tokens without phones out of pairingsJson; phones reports
    // 0 for them anyway.
    if (phones <= 0)
        phones_.erase(token);
    else
        phones_[token] = phones;
}

int AlertsState::phones(const std::string& token) const
{
    std::lock_guard lock(mutex_);
    const auto it = phones_.find(token);
    return it == phones_.end() ? 0 : it->second;
}

void AlertsState::forget(const std::string& token)
{
    std::lock_guard lock(mutex_);
    phones_.erase(token);
}

void AlertsState::addCanned(const std::string& path, Canned canned)
{
    std::lock_guard lock(mutex_);
    // Several answers for one path queue up and are served in the order they were added.
    canned_[path].push_back(std::move(canned));
}

std::optional<AlertsState::Canned> AlertsState::takeCanned(const std::string& path)
{
    std::lock_guard lock(mutex_);
    const auto it = canned_.find(path);
    // A used-up queue stays in the map, so an empty one must be treated like a missing one.
    if (it == canned_.end() || it->second.empty())
        return std::nullopt;
    Canned next = std::move(it->second.front());
    it->second.pop_front();
    return next;
}

void AlertsState::received(const std::string& path, const std::string& body)
{
    std::lock_guard lock(mutex_);
    requests_.emplace_back(path, body);
}

void AlertsState::clear()
{
    std::lock_guard lock(mutex_);
    phones_.clear();
    canned_.clear();
    requests_.clear();
}

nlohmann::json AlertsState::pairingsJson() const
{
    std::lock_guard lock(mutex_);
    // Made an object explicitly so that no pairings gives {} and not null; requestsJson does the
    // same with an array.
    auto pairings = nlohmann::json::object();
    for (const auto& [token, phones] : phones_)
        pairings[token] = phones;
    return {{"pairings", std::move(pairings)}};
}

nlohmann::json AlertsState::requestsJson() const
{
    std::lock_guard lock(mutex_);
    auto requests = nlohmann::json::array();
    for (const auto& [path, body] : requests_)
        requests.push_back({{"path", path}, {"body", body}});
    return {{"requests", std::move(requests)}};
}
