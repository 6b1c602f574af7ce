/*
 * Resolves a symlink purely by names, with the caller's function supplying further targets. One
 * list holds the place reached below the root, a queue the names still to take. Names move from
 * the queue to the list, and when that place is itself a symlink, its target goes to the front of
 * the queue. An empty queue means that no step left the root.
 */
#include "fennkit/SymlinkWalk.h"

#include <deque>

namespace SymlinkWalk {

namespace {

// The kernel's own limit on symlinks met while resolving one path.
constexpr int maximumLinks = 40;

std::string join(const std::vector<std::string>& parts)
{
    std::string path;
    for (const std::string& part : parts) {
        if (!path.empty())
            path += '/';
        path += part;
    }
    return path;
}

} // namespace

std::vector<std::string> components(std::string_view path)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, slash - start);
        // ".." is kept, since follow has to see each climb.
        if (!part.empty() && part != ".")
            parts.emplace_back(part);
        start = slash + 1;
    }
    return parts;
}

Reach follow(std::string_view link, std::string_view target, const ReadLink& readLink)
{
    std::vector<std::string> at = components(link);
    if (at.empty())
        return Reach::escapes;
    at.pop_back(); // resolution starts in the folder holding the link
    std::deque<std::string> pending;
    const auto enter = [&pending](std::string_view next) {
        if (next.empty() || next.front() == '/')
            return false;
        const std::vector<std::string> parts = components(next);
        // With "c" still waiting, a target "x/y" makes the queue "x", "y", "c": the target is used
        // up before the names behind it.
        pending.insert(pending.begin(), parts.begin(), parts.end());
        return true;
    };
    if (!enter(target))
        return Reach::escapes;
    // Starts at one because the link being followed counts towards the limit too.
    int links = 1;
    while (!pending.empty()) {
        std::string part = std::move(pending.front());
        pending.pop_front();
        if (part == "..") {
            if (at.empty())
                return Reach::escapes;
            at.pop_back();
            continue;
        }
        at.push_back(std::move(part));
        const std::optional<std::string> next = readLink(join(at));
        if (!next)
            continue;
        if (++links > maximumLinks)
            return Reach::loops;
        // The link's own name is dropped, as its target is relative to the folder that holds it.
        at.pop_back();
        if (!enter(*next))
            return Reach::escapes;
    }
    return Reach::inside;
}

} // namespace SymlinkWalk
