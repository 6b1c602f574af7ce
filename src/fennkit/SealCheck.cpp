/*
 * Walks a bundle's folder tree and holds each item against the entry the seal has for its path.
 * The comparison runs both ways: an item without an entry fails during the walk, and an entry that
 * no item marked as seen fails after it. Two such walks are made, and only the second opens the
 * files and hashes them. The path index holds views into the seal's entries, so the seal must
 * outlive this object and keep its entries unchanged.
 */
#include "fennkit/SealCheck.h"

#include "fennkit/SealFiles.h"

#include <string>

namespace {

SealEntry::Kind kindOf(BundleTree::Type type)
{
    // `other` would also come out as a file here, so check() has to refuse special files before it
    // asks for the kind.
    switch (type) {
    case BundleTree::Type::directory:
        return SealEntry::Kind::directory;
    case BundleTree::Type::symlink:
        return SealEntry::Kind::symlink;
    default:
        return SealEntry::Kind::file;
    }
}

bool sameDigest(const FileDigest::Bytes& digest, std::string_view hex)
{
    static constexpr char digits[] = "0123456789abcdef";
    // The length is settled first because the loop indexes two characters per byte. Only lowercase
    // hex can match.
    if (hex.size() != digest.size() * 2)
        return false;
    for (std::size_t i = 0; i < digest.size(); ++i) {
        if (hex[2 * i] != digits[digest[i] >> 4] || hex[2 * i + 1] != digits[digest[i] & 0x0F])
            return false;
    }
    return true;
}

std::string at(std::string_view what, std::string_view path)
{
    return std::string(what) + ": " + std::string(path);
}

} // namespace

SealCheck::SealCheck(const Seal& seal, FileDigest& digest) : seal_(seal), digest_(digest)
{
    index_.reserve(seal.entries.size());
    // A repeated path would keep its first position, and the later entry would then be reported as
    // missing.
    for (std::size_t i = 0; i < seal.entries.size(); ++i)
        index_.emplace(seal.entries[i].path, i);
}

void SealCheck::run(int rootFd)
{
    pass(rootFd, false);
    // This pass repeats the structural checks too, so a type, mode or size changed since the first
    // one still fails.
    pass(rootFd, true);
}

void SealCheck::pass(int rootFd, bool hashContents)
{
    // Marks from the previous pass must go, or an item removed in between would still count as
    // present.
    seen_.assign(seal_.entries.size(), 0);
    BundleTree::walk(
        rootFd, [this, hashContents](const BundleTree::Node& node) { check(node, hashContents); },
        hashContents ? BundleTree::Files::opened : BundleTree::Files::statted);
    for (std::size_t i = 0; i < seen_.size(); ++i) {
        if (!seen_[i])
            throw SealFailure(at("missing", seal_.entries[i].path));
    }
}

void SealCheck::check(const BundleTree::Node& node, bool hashContents)
{
    // The seal's own files were read as plain files before; they sign the rest.
    if (node.path == Seal::listingPath || node.path == Seal::signaturePath)
        return;
    if (node.type == BundleTree::Type::other)
        throw SealFailure(at("special file", node.path));
    // A second name for the same file could lie outside the bundle and let its contents be changed
    // from there. Folders are exempt, as their link count is often above one.
    if (node.type == BundleTree::Type::file && node.links != 1)
        throw SealFailure(at("hard link", node.path));
    const auto found = index_.find(node.path);
    if (found == index_.end())
        throw SealFailure(at("not in the seal", node.path));
    seen_[found->second] = 1;
    const SealEntry& sealed = seal_.entries[found->second];

    const SealEntry::Kind kind = kindOf(node.type);
    if (kind != sealed.kind)
        throw SealFailure("changed type: " + sealed.path + " (" + std::string(SealEntry::kindName(kind))
                          + ", sealed " + std::string(SealEntry::kindName(sealed.kind)) + ")");
    if (kind != SealEntry::Kind::symlink && node.mode != sealed.mode)
        throw SealFailure("changed mode: " + sealed.path + " (" + SealEntry::modeText(node.mode) + ", sealed "
                          + SealEntry::modeText(sealed.mode) + ")");
    if (kind == SealEntry::Kind::symlink && node.target != sealed.target)
        throw SealFailure(at("changed symlink", sealed.path));
    if (kind == SealEntry::Kind::file) {
        // Differing sizes settle the matter without hashing; a file altered at the same length
        // passes here and is caught by its digest in the second pass.
        if (node.size != sealed.size)
            throw SealFailure(at("changed file", sealed.path));
        if (hashContents) {
            if (!sameDigest(digest_.ofDescriptor(node.fd, sealed.path, node.size), sealed.sha256))
                throw SealFailure(at("changed file", sealed.path));
        }
    }
}
