#include "platform/linux/SymlinkGuard.h"

#include "fennkit/SymlinkWalk.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace SymlinkGuard {

namespace {

// The link's target; empty (which leaves) when it can't be read whole.
std::string readTarget(const std::string& path)
{
    char buffer[PATH_MAX];
    const ssize_t length = readlink(path.c_str(), buffer, sizeof buffer);
    const bool whole = length > 0 && size_t(length) < sizeof buffer;
    return whole ? std::string(buffer, size_t(length)) : std::string();
}

} // namespace

bool staysInside(const std::string& root, const std::string& link)
{
    const auto onDisk = [&root](const std::string& path) -> std::optional<std::string> {
        const std::string full = root + "/" + path;
        struct stat info {};
        // A missing name: the rest is counted by name, as the kernel would
        // never get further anyway.
        if (lstat(full.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return std::nullopt;
        return readTarget(full);
    };
    std::string relative;
    for (const std::string& part : SymlinkWalk::components(link))
        relative += (relative.empty() ? "" : "/") + part;
    if (relative.empty())
        return false;
    return SymlinkWalk::follow(relative, readTarget(root + "/" + relative), onDisk) == SymlinkWalk::Reach::inside;
}

} // namespace SymlinkGuard
