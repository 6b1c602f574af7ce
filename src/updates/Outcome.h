#pragma once

#include "platform/Result.h"
#include "updates/Fail.h"

#include <utility>
#include <variant>

// The updater went away while a step waited: the step ends without a word,
// since nobody is left to show one.
struct Abandoned {
    bool operator==(const Abandoned&) const = default;
};

// Why a step of an install stopped: the updater's own sentence, the
// platform's own words, or the updater's end.
using Stop = std::variant<Fail, PlatformError, Abandoned>;

// A step's value, or why it stopped. Steps return this instead of throwing,
// so nothing can escape into Qt's event loop.
template <typename T>
class Outcome {
public:
    Outcome(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Outcome(Stop stop) : m_state(std::in_place_index<1>, std::move(stop)) {}
    Outcome(Fail fail) : Outcome(Stop(std::move(fail))) {}
    Outcome(PlatformError error) : Outcome(Stop(std::move(error))) {}
    Outcome(Abandoned gone) : Outcome(Stop(gone)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return std::get<0>(m_state); }
    const T& operator*() const& { return value(); }
    const Stop& stop() const { return std::get<1>(m_state); }

private:
    std::variant<T, Stop> m_state;
};

template <>
class Outcome<void> {
public:
    Outcome() = default;
    Outcome(Stop stop) : m_stop(std::move(stop)), m_stopped(true) {}
    Outcome(Fail fail) : Outcome(Stop(std::move(fail))) {}
    Outcome(PlatformError error) : Outcome(Stop(std::move(error))) {}
    Outcome(Abandoned gone) : Outcome(Stop(gone)) {}
    template <typename T>
    Outcome(const Result<T>& result) : Outcome()
    {
        if (!result)
            *this = Outcome(Stop(result.error()));
    }

    bool ok() const { return !m_stopped; }
    explicit operator bool() const { return ok(); }
    const Stop& stop() const { return m_stop; }

private:
    Stop m_stop;
    bool m_stopped = false;
};
