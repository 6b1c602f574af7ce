#pragma once

#include "updates/EarlierCopy.h"

#include <QString>
#include <QStringList>

#include <optional>

class CodeSeal;
class Trash;

// What the Trash offers an app to go back to: the newest of its earlier
// copies (one of its bundle identifiers, a lower version) that passes its seal.
struct WayBack {
    std::optional<EarlierCopy> copy;
    // Without a copy: the version of the newest earlier one, which failed its seal.
    std::optional<QString> unsealed;

    // Reads every record of the Trash and checks seals until one passes:
    // blocking, for a worker thread. current: the version in place.
    static WayBack find(const Trash& trash, const CodeSeal& seal, const QStringList& bundleIDs,
                        const QString& current);
};
