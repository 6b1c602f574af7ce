#pragma once

// What the seal covers of an item: its type, its permissions, and a file's
// bytes or a symlink's target; of one item by its path, or of every item
// below a folder by its path there. Read on raw descriptors, each item opened
// or stat'ed once relative to its folder and no symlink followed: the seal
// target describes items for most inputs, and std::filesystem with ifstream
// made that a third of its time.

#include "FolderEntries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

namespace Fuzz {

class FolderImage {
public:
    static FolderImage of(const std::string& folder)
    {
        FolderImage image;
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            image.add(fd, {});
            ::close(fd);
        }
        return image;
    }

    // The item at a path whose parents are real folders; empty when there is none.
    static std::string item(const std::string& path)
    {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0)
            return {};
        const int fd = S_ISREG(status.st_mode) ? ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC) : -1;
        std::string described = describe(AT_FDCWD, path, fd, status);
        if (fd >= 0)
            ::close(fd);
        return described;
    }

    const std::map<std::string, std::string>& items() const { return items_; }

private:
    std::map<std::string, std::string> items_;

    // `name` in `folderFd`; `fd`: the item opened, or -1.
    static std::string describe(int folderFd, const std::string& name, int fd, const struct stat& status)
    {
        std::string item = std::to_string(status.st_mode & S_IFMT) + ' ' + std::to_string(status.st_mode & 0777) + ' ';
        if (S_ISREG(status.st_mode) && fd >= 0)
            item += contents(fd, status.st_size);
        else if (S_ISLNK(status.st_mode))
            item += target(folderFd, name, status.st_size);
        return item;
    }

    void add(int folderFd, const std::string& prefix)
    {
        for (const FolderEntries::Entry& entry : FolderEntries::of(folderFd)) {
            const std::string path = prefix + entry.name;
            // A folder or file is opened first and stat'ed through its
            // descriptor; anything else (or an open that fails) is lstat'ed.
            int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
            if (entry.type == DT_DIR)
                flags |= O_DIRECTORY;
            const int fd = entry.type == DT_DIR || entry.type == DT_REG ? ::openat(folderFd, entry.name.c_str(), flags) : -1;
            struct stat status {};
            if (fd >= 0 ? ::fstat(fd, &status) != 0
                        : ::fstatat(folderFd, entry.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
                if (fd >= 0)
                    ::close(fd);
                continue;
            }
            items_.emplace(path, describe(folderFd, entry.name, fd, status));
            if (S_ISDIR(status.st_mode) && fd >= 0)
                add(fd, path + '/');
            if (fd >= 0)
                ::close(fd);
        }
    }

    // The harness alone writes the tree, so a file holds what its size says.
    static std::string contents(int fd, off_t size)
    {
        std::string bytes(static_cast<std::size_t>(size), '\0');
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t count = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (count <= 0)
                break;
            done += static_cast<std::size_t>(count);
        }
        bytes.resize(done);
        return bytes;
    }

    static std::string target(int folderFd, const std::string& name, off_t size)
    {
        std::string text(static_cast<std::size_t>(size) + 1, '\0');
        const ssize_t length = ::readlinkat(folderFd, name.c_str(), text.data(), text.size());
        text.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
        return text;
    }
};

} // namespace Fuzz
