#pragma once

#include "platform/Trash.h"

// The freedesktop.org Trash, through Qt: the user's Trash in the data folder,
// or the Trash at the top of the item's own file system. Each item has its
// record (a ".trashinfo" file) naming where it came from.
class FreedesktopTrash final : public Trash {
public:
    using Trash::moveToTrash;
    Result<void> moveToTrash(const QString& path, const QString& place) const override;
    QList<TrashedItem> items() const override;
    void forget(const QString& trashedPath) const override;

    // The record's "Path=" value for a place: the bytes of the name, escaped
    // as in URLs.
    static QByteArray recordedPath(const QString& place);
    // The record that belongs to an item in a Trash's "files" folder.
    static QString recordOf(const QString& trashedPath);
};
