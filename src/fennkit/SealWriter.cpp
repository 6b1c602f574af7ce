/*
 * Seals a bundle on disk: it lists the items found in one walk, signs the text of that listing and
 * writes both into the seal folder. When resealing is asked for, a nested bundle is sealed by
 * recursion at the moment the walk reaches its folder, before the walk goes inside, so the outer
 * listing records the nested bundle's new seal files. Otherwise nested bundles are listed as they
 * stand, seal files included. Any item that cannot be sealed ends the work with an exception.
 */
#include "fennkit/SealWriter.h"

#include "fennkit/Base64.h"
#include "fennkit/BundleTree.h"
#include "fennkit/Ed25519.h"
#include "fennkit/Seal.h"
#include "fennkit/SealFiles.h"
#include "fennkit/SignedSeal.h"
#include "fennkit/SymlinkCheck.h"

#include <sys/stat.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace {

void requireFolder(const std::filesystem::path& folder, bool create)
{
    struct stat status;
    // lstat does not follow links, so a symlink to a folder is refused as well.
    if (::lstat(folder.c_str(), &status) == 0) {
        if (!S_ISDIR(status.st_mode))
            throw std::runtime_error("not a folder: " + folder.string());
        return;
    }
    // errno still comes from lstat here. Only a folder that is really absent may be created;
    // another error, such as denied access, is not taken for absence.
    if (!create || errno != ENOENT)
        throw std::runtime_error("not a bundle (no " + folder.filename().string() + " folder): "
                                 + folder.parent_path().string());
    if (::mkdir(folder.c_str(), 0755) != 0)
        throw std::system_error(errno, std::generic_category(), folder.string());
}

SealEntry entryFor(const BundleTree::Node& node, FileDigest& digest)
{
    SealEntry entry;
    entry.path = node.path;
    if (node.type == BundleTree::Type::directory || node.type == BundleTree::Type::file) {
        entry.mode = node.mode;
        // The path and mode are filled in before this call, and any text it returns is the reason
        // to refuse the item.
        if (const std::string writable = SignedSeal::writableByOthers(entry); !writable.empty())
            throw std::runtime_error(writable);
    }
    switch (node.type) {
    case BundleTree::Type::directory:
        entry.kind = SealEntry::Kind::directory;
        entry.mode = node.mode;
        break;
    case BundleTree::Type::file: {
        // Matches SealCheck, which refuses a file with more than one link, so such a seal could
        // not pass.
        if (node.links != 1)
            throw std::runtime_error("hard link: " + entry.path);
        entry.kind = SealEntry::Kind::file;
        entry.mode = node.mode;
        entry.size = node.size;
        entry.sha256 = FileDigest::hex(digest.ofDescriptor(node.fd, entry.path, node.size));
        break;
    }
    case BundleTree::Type::symlink:
        entry.kind = SealEntry::Kind::symlink;
        entry.target = node.target;
        break;
    case BundleTree::Type::other:
        throw std::runtime_error("special file: " + entry.path);
    }
    return entry;
}

// Inside `folder`, or `folder` itself.
bool isWithin(std::string_view path, std::string_view folder)
{
    // The character after the prefix must be a slash: "A.app/Contents" is within "A.app", but
    // "A.app2" is not. An empty folder contains nothing, which suits the start of a walk, when no
    // nested bundle has been met.
    return !folder.empty() && path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

// A failure in a nested bundle, already prefixed with that bundle's path.
struct NestedFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string joined(const std::string& fromTop, std::string_view path)
{
    return fromTop.empty() ? std::string(path) : fromTop + '/' + std::string(path);
}

} // namespace

SealWriter::SealWriter(std::span<const unsigned char> privateKey, BundleSeal::Nested nested)
    : privateKey_(privateKey), nested_(nested)
{
}

void SealWriter::seal(const std::filesystem::path& bundle, const std::string& fromTop)
{
    requireFolder(bundle / "Contents", false);
    // Made before the walk so that the folder itself gets an entry; SealCheck would otherwise find
    // it on disk but not in the seal.
    requireFolder(bundle / Seal::folder, true);
    const Fd root = BundleTree::openRoot(bundle);
    Seal seal;
    std::string lastNested; // relative to this bundle
    BundleTree::walk(
        root.get(),
        [&](const BundleTree::Node& node) {
            // Bundles deeper inside the last nested one were already sealed by its own recursion,
            // so they are passed over. The test uses the path from the top: in "Contents/A.app", a
            // folder "Resources/B.app" counts as nested only once joined to
            // "Contents/A.app/Resources/B.app", which starts with "Contents/".
            if (nested_ == BundleSeal::Nested::reseal && node.type == BundleTree::Type::directory
                && !isWithin(node.path, lastNested) && Seal::isNestedBundle(joined(fromTop, node.path))) {
                lastNested = node.path;
                sealNested(bundle / lastNested, joined(fromTop, lastNested));
            }
            if (!Seal::isOwnFile(node.path))
                seal.entries.push_back(entryFor(node, digest_));
        },
        BundleTree::Files::opened);
    // Seal::fromText rejects entries that are not in this order.
    seal.sort();
    // A refusal here leaves this bundle's seal files unwritten, though nested bundles may already
    // have been resealed.
    if (const auto escape = SymlinkCheck::firstEscape(seal))
        throw std::runtime_error(*escape);
    const std::string listing = seal.toText();
    // The signature covers these exact bytes, so the same string must be both signed and written.
    SealFiles::write(bundle, listing, Base64::encode(Ed25519::sign(listing, privateKey_)));
}

// Sealed together with every nested bundle inside it, the walk of this one
// going on into them only once it has sealed them.
void SealWriter::sealNested(const std::filesystem::path& bundle, const std::string& fromTop)
{
    try {
        seal(bundle, fromTop);
    } catch (const NestedFailure&) {
        // The innermost bundle has already put its full path from the top in front of the message;
        // passing it on unchanged keeps outer bundles from adding theirs.
        throw;
    } catch (const std::runtime_error& error) {
        // std::system_error is a runtime_error too, so OS errors also end up here and go on as
        // text without their error code.
        throw NestedFailure(fromTop + ": " + error.what());
    }
}
