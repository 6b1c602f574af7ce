#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Follows a symlink below a root folder (a bundle, an expanded archive), one
// name at a time, through every symlink it meets on the way, each read from
// its own folder, and says whether it stays inside the root at every step.
// Where the links are read from is the caller's: the seal reads them from its
// own list, the expansion from the disk.
namespace SymlinkWalk {

enum class Reach { inside, escapes, loops };

// The target of the symlink at a root-relative path ("a/b/c"), or nothing when
// no symlink is there. An unreadable one answers an empty target, which leaves.
using ReadLink = std::function<std::optional<std::string>(const std::string& path)>;

// Where the symlink at `link` (root-relative), whose target is `target`, leads.
// An absolute or empty target leaves; so does ".." above the root at any
// step. Like the kernel, more than 40 symlinks on one walk is a loop. A name
// readLink doesn't know is no symlink: whatever follows it is counted by
// name, which the disk can only make shorter.
Reach follow(std::string_view link, std::string_view target, const ReadLink& readLink);

// The path's names without empty and "." ones.
std::vector<std::string> components(std::string_view path);

} // namespace SymlinkWalk
