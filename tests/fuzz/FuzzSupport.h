#pragma once

// Small helpers shared by the fuzz targets. A finding is an abort with a
// message, so libFuzzer keeps the input that caused it.

#include "FolderEntries.h"

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace Fuzz {

[[noreturn]] inline void fail(const char* what)
{
    std::fprintf(stderr, "fuzz finding: %s\n", what);
    std::abort();
}

inline void check(bool condition, const char* what)
{
    if (!condition)
        fail(what);
}

// One private folder per process under the system's temporary folder, removed
// when the process ends normally; never the user's home.
inline const std::filesystem::path& scratch()
{
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "vf-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            fail("no temporary folder");
        return std::filesystem::path(pattern);
    }();
    static const struct Cleanup {
        ~Cleanup()
        {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    } cleanup;
    return folder;
}

// Straight to the descriptor: an ofstream allocates (and the address
// sanitizer fills) a buffer for every file, a dozen times an input.
inline void writeFile(const std::filesystem::path& path, std::string_view bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        fail("cannot write a scratch file");
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (count <= 0) {
            ::close(fd);
            fail("cannot write a scratch file");
        }
        done += static_cast<std::size_t>(count);
    }
    ::close(fd);
}

// Removes everything in an open folder, never following a symlink: one
// unlinkat an item, relative to its folder (std::filesystem::remove_all
// stat'ed every item and opened every folder through its whole path first).
inline void emptyAt(int folderFd)
{
    for (const FolderEntries::Entry& entry : FolderEntries::of(folderFd)) {
        if (entry.type != DT_DIR && ::unlinkat(folderFd, entry.name.c_str(), 0) == 0)
            continue;
        const int fd = ::openat(folderFd, entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        emptyAt(fd);
        ::close(fd);
        ::unlinkat(folderFd, entry.name.c_str(), AT_REMOVEDIR);
    }
}

// Empties a folder without following any symlink inside it.
inline void empty(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    emptyAt(fd);
    ::close(fd);
}

} // namespace Fuzz
