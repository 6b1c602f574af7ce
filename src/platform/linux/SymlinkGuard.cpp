#include "platform/linux/SymlinkGuard.h"

#include <climits>
#include <deque>
#include <sys/stat.h>
#include <unistd.h>

namespace SymlinkGuard {

namespace {

// The kernel's own limit on symlinks met while resolving one path.
constexpr int maxHops = 40;

std::string readTarget(const std::string& path, bool& ok)
{
    char buffer[PATH_MAX];
    const ssize_t length = readlink(path.c_str(), buffer, sizeof buffer);
    ok = length > 0 && size_t(length) < sizeof buffer;
    return ok ? std::string(buffer, size_t(length)) : std::string();
}

} // namespace

std::vector<std::string> components(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = path.find('/', start);
        const std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!part.empty() && part != ".")
            parts.push_back(part);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return parts;
}

bool lexicallyInside(const std::string& link, const std::string& target)
{
    std::vector<std::string> at = components(link);
    if (at.empty())
        return false;
    at.pop_back();
    size_t depth = at.size();
    for (const std::string& part : components(target)) {
        if (part != "..")
            ++depth;
        else if (depth-- == 0)
            return false;
    }
    return true;
}

bool staysInside(const std::string& root, const std::string& link)
{
    std::vector<std::string> resolved = components(link);
    if (resolved.empty())
        return false;
    std::string linkPath = root;
    for (const std::string& part : resolved)
        linkPath += "/" + part;
    resolved.pop_back();

    bool ok = false;
    const std::string first = readTarget(linkPath, ok);
    if (!ok || first.front() == '/')
        return false;
    std::deque<std::string> pending;
    for (const std::string& part : components(first))
        pending.push_back(part);

    int hops = 1;
    while (!pending.empty()) {
        const std::string part = pending.front();
        pending.pop_front();
        if (part == "..") {
            if (resolved.empty())
                return false;
            resolved.pop_back();
            continue;
        }
        resolved.push_back(part);
        std::string path = root;
        for (const std::string& each : resolved)
            path += "/" + each;
        struct stat info {};
        // A missing component: the rest is counted by name, as the kernel would
        // never get further anyway.
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            continue;
        if (++hops > maxHops)
            return false;
        const std::string target = readTarget(path, ok);
        if (!ok || target.front() == '/')
            return false;
        resolved.pop_back();
        const auto parts = components(target);
        pending.insert(pending.begin(), parts.begin(), parts.end());
    }
    return true;
}

} // namespace SymlinkGuard
