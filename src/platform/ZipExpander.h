#pragma once

#include "platform/Result.h"

// Expands a zip archive into a new folder, keeping modes and symlinks, and
// refusing entries that would land outside it (absolute names, "..", links
// that lead out). A refused or broken archive is a failure.
class ZipExpander {
public:
    virtual ~ZipExpander() = default;
    virtual Result<void> expand(const QString& archive, const QString& destination) const = 0;
};
