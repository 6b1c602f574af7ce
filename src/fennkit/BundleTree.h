#pragma once

#include "fennkit/Fd.h"

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

// Walks a bundle folder without ever following a symlink: every folder is
// opened relative to its parent with O_NOFOLLOW, every item is lstat'ed, and
// names are visited in byte order so that walks are reproducible.
class BundleTree {
public:
    enum class Type { directory, file, symlink, other };

    struct Node {
        std::string_view path; // relative, "/"-separated; "." for the bundle folder
        std::string_view name;
        Type type = Type::other;
        unsigned mode = 0; // permission bits (07777)
        std::int64_t size = 0;
        nlink_t links = 0;
        dev_t device = 0;
        ino_t inode = 0;
        std::int64_t modified = 0; // seconds since the epoch
        std::string_view target; // symlinks only
        int parentFd = -1;       // the folder holding it; -1 for the bundle folder
    };
    using Visitor = std::function<void(const Node&)>;

    // The bundle folder itself, refusing a symlink. Throws std::system_error.
    static Fd openRoot(const std::filesystem::path& bundle);
    // Visits the folder, then everything under it, folders before their content.
    // Throws std::system_error when a folder cannot be read; a visitor may throw.
    static void walk(int rootFd, const Visitor& visit);
    // Opens a visited regular file for reading, refusing anything that is no
    // longer that same regular file. Throws std::system_error.
    static Fd openFile(const Node& node);
    // Opens a "/"-separated relative path below a folder without following a
    // symlink anywhere on the way; an invalid Fd, with the OS error in `error`,
    // when that fails.
    static Fd openBelow(int folderFd, std::string_view relativePath, bool directory, int& error);
};
