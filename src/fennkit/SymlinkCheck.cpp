#include "fennkit/SymlinkCheck.h"

#include <deque>
#include <unordered_map>
#include <vector>

namespace {

// The same bound as the kernel's: more hops than this is a loop.
constexpr int maximumHops = 40;

std::vector<std::string> split(std::string_view path)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        if (slash > start)
            parts.emplace_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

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

enum class Reach { inside, escapes, loops };

Reach resolve(const SealEntry& link, const std::unordered_map<std::string_view, const SealEntry*>& byPath)
{
    std::vector<std::string> at = split(link.path);
    at.pop_back(); // resolution starts in the folder holding the link
    std::deque<std::string> pending;
    const auto follow = [&pending](std::string_view target) {
        if (target.empty() || target.front() == '/')
            return false;
        const std::vector<std::string> parts = split(target);
        pending.insert(pending.begin(), parts.begin(), parts.end());
        return true;
    };
    if (!follow(link.target))
        return Reach::escapes;
    int hops = 0;
    while (!pending.empty()) {
        std::string part = std::move(pending.front());
        pending.pop_front();
        if (part == ".")
            continue;
        if (part == "..") {
            if (at.empty())
                return Reach::escapes;
            at.pop_back();
            continue;
        }
        at.push_back(std::move(part));
        const auto found = byPath.find(join(at));
        if (found != byPath.end() && found->second->kind == SealEntry::Kind::symlink) {
            if (++hops > maximumHops)
                return Reach::loops;
            at.pop_back();
            if (!follow(found->second->target))
                return Reach::escapes;
        }
        // A name the seal does not list cannot be a symlink; whatever follows
        // it is still checked lexically, which is only stricter than the disk.
    }
    return Reach::inside;
}

} // namespace

std::string SymlinkCheck::firstEscape(const Seal& seal)
{
    const auto byPath = seal.index();
    for (const SealEntry& entry : seal.entries) {
        if (entry.kind != SealEntry::Kind::symlink)
            continue;
        switch (resolve(entry, byPath)) {
        case Reach::inside:
            break;
        case Reach::escapes:
            return "symlink leaves the bundle: " + entry.path;
        case Reach::loops:
            return "symlink loop: " + entry.path;
        }
    }
    return {};
}
