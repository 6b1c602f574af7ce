#pragma once

#include "platform/Trash.h"

// The freedesktop.org Trash, through Qt: the user's Trash in the data folder,
// or the Trash at the top of the item's own file system.
class FreedesktopTrash final : public Trash {
public:
    Result<void> moveToTrash(const QString& path) const override;
};
