/*
 * Follows each symlink of a seal in listing order, with the seal's index in place of the disk, and
 * stops at the first that escapes or loops.
 */
#include "fennkit/SymlinkCheck.h"

#include "fennkit/SymlinkWalk.h"

std::optional<std::string> SymlinkCheck::firstEscape(const Seal& seal)
{
    const auto byPath = seal.index();
    // The seal's own list answers which names are symlinks: the disk has to match it.
    const auto readLink = [&byPath](const std::string& path) -> std::optional<std::string> {
        const auto found = byPath.find(path);
        // A path the seal does not list counts as an ordinary name, so a symlink to a missing item
        // passes as long as it stays inside.
        if (found == byPath.end() || found->second->kind != SealEntry::Kind::symlink)
            return std::nullopt;
        return found->second->target;
    };
    for (const SealEntry& entry : seal.entries) {
        if (entry.kind != SealEntry::Kind::symlink)
            continue;
        switch (SymlinkWalk::follow(entry.path, entry.target, readLink)) {
        case SymlinkWalk::Reach::inside:
            break;
        case SymlinkWalk::Reach::escapes:
            return "symlink leaves the bundle: " + entry.path;
        case SymlinkWalk::Reach::loops:
            return "symlink loop: " + entry.path;
        }
    }
    return std::nullopt;
}
