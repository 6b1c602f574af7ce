/*
 * Keeps the list of faults and the stop flag under one mutex, so connection threads can take
 * faults while others change the list.
 */
#include "Faults.h"

#include <chrono>

void Faults::add(Fault fault)
{
    std::lock_guard lock(mutex_);
    faults_.push_back(std::move(fault));
}

std::optional<Fault> Faults::take(const std::string& path)
{
    std::lock_guard lock(mutex_);
    for (auto& f : faults_) {
        // Used-up faults are skipped but stay listed, so toJson() still reports their `served`
        // count.
        if (f.path != path || (f.times && *f.times == 0))
            continue;
        if (f.times)
            --*f.times;
        ++f.served;
        return f;
    }
    return std::nullopt;
}

void Faults::clear()
{
    std::lock_guard lock(mutex_);
    faults_.clear();
}

nlohmann::json Faults::toJson() const
{
    std::lock_guard lock(mutex_);
    auto list = nlohmann::json::array();
    for (const auto& f : faults_)
        list.push_back(f.toJson());
    return list;
}

bool Faults::pause(int ms)
{
    std::unique_lock lock(mutex_);
    // The wait releases the mutex, so a long pause does not hold up take().
    return !wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
}

void Faults::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
}
