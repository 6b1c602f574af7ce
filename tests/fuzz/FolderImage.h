#pragma once

// What the seal covers of every item below a folder, by its path there: its
// type, its permissions, and a file's bytes or a symlink's target. Read on
// raw descriptors, each item opened or stat'ed once relative to its folder
// and no symlink followed: the seal target takes an image up to twice an
// input, and std::filesystem with ifstream made that a third of its time.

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
    static FolderImage of(const std::filesystem::path& folder) { return take(folder, false); }

    // The same, everything in the folder removed once it is read: the last
    // image of an input and the emptying for the next in one walk.
    static FolderImage emptied(const std::filesystem::path& folder) { return take(folder, true); }

    bool operator==(const FolderImage& other) const { return items_ == other.items_; }

private:
    std::map<std::string, std::string> items_;
    bool remove_ = false;

    static FolderImage take(const std::filesystem::path& folder, bool remove)
    {
        FolderImage image;
        image.remove_ = remove;
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            image.add(fd, {});
            ::close(fd);
        }
        return image;
    }

    static std::string describe(const struct stat& status)
    {
        return std::to_string(status.st_mode & S_IFMT) + ' ' + std::to_string(status.st_mode & 0777) + ' ';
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
            std::string item = describe(status);
            if (S_ISREG(status.st_mode) && fd >= 0)
                item += contents(fd, status.st_size);
            else if (S_ISLNK(status.st_mode))
                item += target(folderFd, entry.name, status.st_size);
            items_.emplace(path, std::move(item));
            if (S_ISDIR(status.st_mode) && fd >= 0)
                add(fd, path + '/');
            if (fd >= 0)
                ::close(fd);
            if (remove_)
                ::unlinkat(folderFd, entry.name.c_str(), S_ISDIR(status.st_mode) ? AT_REMOVEDIR : 0);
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
