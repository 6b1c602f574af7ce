#pragma once

#include "platform/Result.h"
#include "updates/Fail.h"

#include <variant>

// The updater went away while a step waited: the step ends without a word,
// since nobody is left to show one.
struct Abandoned {
    bool operator==(const Abandoned&) const = default;
};

// Why a step of an install stopped: the updater's own sentence, the
// platform's own words, or the updater's end.
using Stop = std::variant<Fail, PlatformError, Abandoned>;

// A step's value, or why it stopped.
template <typename T>
using Outcome = Result<T, Stop>;
