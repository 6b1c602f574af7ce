#pragma once

#include <QString>

#include <optional>

// Free space on the file system of a folder, asked before a large write.
namespace FreeSpace {

// Nothing when the folder's file system has the bytes free (or can't say);
// otherwise the shortfall in the user's words ("it needs 2.1 GB in “/tmp”,
// and 300 MB are free.").
std::optional<QString> shortOf(const QString& folder, qint64 bytes);

} // namespace FreeSpace
