#pragma once

#include "fennkit/Seal.h"

#include <optional>
#include <string>

// Resolves every symlink of a seal against the seal itself (which the disk has
// to match), never against the file system, and finds one that leaves the
// bundle: an absolute target, or ".." climbing above the bundle folder at any
// step, through other symlinks included.
class SymlinkCheck {
public:
    // "symlink leaves the bundle: <path>" (or a loop); nothing when every symlink stays inside.
    static std::optional<std::string> firstEscape(const Seal& seal);
};
