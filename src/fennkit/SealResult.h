#pragma once

#include <string>

// The outcome of checking a bundle's seal; the reason is for the log.
struct SealResult {
    bool passed = false;
    std::string reason;

    bool operator==(const SealResult&) const = default;
};
