#pragma once

#include "platform/ZipExpander.h"

// Zip expansion in-process with libarchive, on the caller's thread. Refuses
// absolute names, ".." components, links and special files, and any symlink
// whose target (followed through the archive's own symlinks) leaves the
// destination, and archives past the limits (bytes, entries, depth). Holds
// no state: one instance may serve several threads.
class LibarchiveZip final : public ZipExpander {
public:
    // Within the default limits.
    Result<void> expand(const QString& archive, const QString& destination) const override;
    Result<void> expand(const QString& archive, const QString& destination,
                        const ExpansionLimits& limits) const override;
};
