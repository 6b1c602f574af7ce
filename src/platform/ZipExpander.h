#pragma once

#include "platform/Result.h"

#include <QtGlobal>

// How far an expansion may go before it is refused as no honest build: the
// bytes its files hold, its entries, and how many folders deep a name lies.
struct ExpansionLimits {
    qint64 bytes = qint64(64) << 30;
    qint64 entries = 250000;
    int depth = 64;
};

// Expands a zip archive into a new folder, keeping modes and symlinks, and
// refusing entries that would land outside it (absolute names, "..", links
// that lead out) and archives past the limits. A refused or broken archive
// is a failure, and leaves nothing half-expanded.
class ZipExpander {
public:
    virtual ~ZipExpander() = default;
    virtual Result<void> expand(const QString& archive, const QString& destination) const = 0;
    // Within the limits. Implementations that can't count fall back to the plain expansion.
    virtual Result<void> expand(const QString& archive, const QString& destination, const ExpansionLimits& limits) const
    {
        Q_UNUSED(limits)
        return expand(archive, destination);
    }
};
