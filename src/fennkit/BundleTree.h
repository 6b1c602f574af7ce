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

    // Whether a walk opens the regular files it visits (Node::fd): for a
    // visitor that reads them, an open descriptor that is by construction
    // the file visited costs fewer system calls than a stat and an open.
    enum class Files { statted, opened };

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
        int fd = -1; // a regular file's own descriptor during its visit, in a walk with Files::opened
    };
    using Visitor = std::function<void(const Node&)>;

    // The bundle folder itself, refusing a symlink. Throws std::system_error.
    static Fd openRoot(const std::filesystem::path& bundle);
    // Visits the folder, then everything under it, each folder before its
    // content, which is listed only once the folder's visit has returned.
    // Throws std::system_error when a folder (or, with Files::opened, a regular
    // file) cannot be opened or read; a visitor may throw.
    static void walk(int rootFd, const Visitor& visit, Files files = Files::statted);
    // Opens a "/"-separated relative path below a folder without following a
    // symlink anywhere on the way; an invalid Fd, with the OS error in `error`,
    // when that fails.
    static Fd openBelow(int folderFd, std::string_view relativePath, bool directory, int& error);
};
