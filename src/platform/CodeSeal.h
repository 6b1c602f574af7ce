#pragma once

#include "platform/Result.h"

// Strict, deep verification of an app bundle's code signature: every file as
// the maker signed it, nested bundles included, by a trusted key.
class CodeSeal {
public:
    virtual ~CodeSeal() = default;
    // Failure carries the reason, for the log.
    virtual Result<void> verify(const QString& bundlePath) const = 0;
};
