#pragma once

#include "platform/Result.h"

// The user's Trash. A move that can't be made is a failure, never a deletion.
class Trash {
public:
    virtual ~Trash() = default;
    virtual Result<void> moveToTrash(const QString& path) const = 0;
};
