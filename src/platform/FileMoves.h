#pragma once

#include "platform/Result.h"

// Moves within the file system, with the OS's own error descriptions.
namespace FileMoves {

// Renames source to destination; fails when the destination exists. Across
// file systems it copies (keeping modes and symlinks) and removes the source.
Result<void> move(const QString& source, const QString& destination);
// Copies a file, symlink or folder tree, keeping modes and symlinks and never
// following one; fails when the destination exists. On failure removes what
// it copied.
Result<void> copy(const QString& source, const QString& destination);
// The copy half of a move across file systems: copies the entry, then removes
// the source; on failure removes what it copied and leaves the source.
Result<void> copyAcross(const QString& source, const QString& destination);
// Swaps two existing paths in one atomic step, where the file system can.
// Fails (and changes nothing) where it can't; callers then fall back.
Result<void> exchange(const QString& first, const QString& second);
// Removes a file or a folder tree, however deep; errors ignored.
void remove(const QString& path);
// Which file system object lies at the path (not following a symlink), as a
// text to store and compare; empty when nothing is there. Renames and
// exchanges keep it, a copy doesn't.
QString identity(const QString& path);
// Creates a folder that only the user can reach (0700); fails when anything
// is at the path already.
Result<void> createPrivate(const QString& folder);
// Whether the user may create entries in the folder.
bool isWritable(const QString& folder);

} // namespace FileMoves
