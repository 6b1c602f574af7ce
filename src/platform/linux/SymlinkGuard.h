#pragma once

#include <string>

// Where the symlinks of an expanded archive lead, read from the disk. Paths are
// relative to the destination, "/"-separated; the destination itself is fully
// resolved. The walk itself is fennkit's SymlinkWalk, the same as the seal's.
namespace SymlinkGuard {

// Whether the link, followed through every symlink it meets on disk (each
// read from its own folder), stays inside root at every step. Absolute
// targets and loops count as leaving.
bool staysInside(const std::string& root, const std::string& link);

} // namespace SymlinkGuard
