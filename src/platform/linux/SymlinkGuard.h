#pragma once

#include <string>
#include <vector>

// Where the symlinks of an expanded archive lead. Paths are relative to the
// destination, "/"-separated; the destination itself is fully resolved.
namespace SymlinkGuard {

// The path's components without empty and "." ones.
std::vector<std::string> components(const std::string& path);

// Whether a relative target, read from the link's own folder, stays inside
// when counted by name alone.
bool lexicallyInside(const std::string& link, const std::string& target);

// Whether the link, followed through every symlink it meets on disk (each
// read from its own folder), stays inside root at every step. Absolute
// targets and loops count as leaving.
bool staysInside(const std::string& root, const std::string& link);

} // namespace SymlinkGuard
