#pragma once

#include "platform/Result.h"
#include "platform/TrashedItem.h"

#include <QList>

// The user's Trash. A move that can't be made is a failure, never a deletion.
class Trash {
public:
    virtual ~Trash() = default;

    // Moves the item to the Trash, recording place as where it came from, so
    // that a restore (the desktop's, or ours) puts it back there and not in
    // the private folder an install moved it through. A platform that can
    // record only where the item lay records that, and says so in its notes.
    virtual Result<void> moveToTrash(const QString& path, const QString& place) const = 0;
    Result<void> moveToTrash(const QString& path) const { return moveToTrash(path, path); }

    // What the Trash holds, newest first. It can take a while (a folder
    // listing per Trash, a small file per item): not on the main thread.
    virtual QList<TrashedItem> items() const = 0;

    // Drops what the Trash keeps about an item that was taken out of it (its
    // path no longer holds anything); nothing when something still lies there.
    virtual void forget(const QString& trashedPath) const = 0;
};
