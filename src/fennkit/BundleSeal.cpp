#include "fennkit/BundleSeal.h"

#include "fennkit/Base64.h"
#include "fennkit/BundleTree.h"
#include "fennkit/Ed25519.h"
#include "fennkit/FileDigest.h"
#include "fennkit/Seal.h"
#include "fennkit/SealCheck.h"
#include "fennkit/SealFiles.h"
#include "fennkit/SignedSeal.h"
#include "fennkit/StrictJson.h"
#include "fennkit/SymlinkCheck.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace {

using Index = std::unordered_map<std::string_view, const SealEntry*>;

// Relative to the bundle that is being sealed or verified.
bool isNestedBundle(std::string_view path)
{
    return path.starts_with("Contents/") && path.ends_with(".app");
}

bool isOwnSealFile(std::string_view path)
{
    return path == Seal::listingPath || path == Seal::signaturePath;
}

void requireFolder(const std::filesystem::path& folder, bool create)
{
    struct stat status;
    if (::lstat(folder.c_str(), &status) == 0) {
        if (!S_ISDIR(status.st_mode))
            throw std::runtime_error("not a folder: " + folder.string());
        return;
    }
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
        if (const std::string writable = SignedSeal::writableByOthers(entry); !writable.empty())
            throw std::runtime_error(writable);
    }
    switch (node.type) {
    case BundleTree::Type::directory:
        entry.kind = SealEntry::Kind::directory;
        entry.mode = node.mode;
        break;
    case BundleTree::Type::file: {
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
    return !folder.empty() && path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

// A failure in a nested bundle, already prefixed with that bundle's path.
struct NestedFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class SealWriter {
public:
    SealWriter(std::span<const unsigned char> privateKey, BundleSeal::Nested nested)
        : privateKey_(privateKey), nested_(nested)
    {
    }

    // `fromTop`: the bundle's path relative to the one whose seal was asked
    // for, empty for that one. Nested bundles are those of that top bundle: a
    // folder ending in ".app" anywhere inside its Contents.
    void seal(const std::filesystem::path& bundle, const std::string& fromTop)
    {
        requireFolder(bundle / "Contents", false);
        requireFolder(bundle / Seal::folder, true);
        const Fd root = BundleTree::openRoot(bundle);
        Seal seal;
        std::string lastNested; // relative to this bundle
        BundleTree::walk(
            root.get(),
            [&](const BundleTree::Node& node) {
                if (nested_ == BundleSeal::Nested::reseal && node.type == BundleTree::Type::directory
                    && !isWithin(node.path, lastNested) && isNestedBundle(joined(fromTop, node.path))) {
                    lastNested = node.path;
                    sealNested(bundle / lastNested, joined(fromTop, lastNested));
                }
                if (!isOwnSealFile(node.path))
                    seal.entries.push_back(entryFor(node, digest_));
            },
            BundleTree::Files::opened);
        seal.sort();
        if (const auto escape = SymlinkCheck::firstEscape(seal))
            throw std::runtime_error(*escape);
        const std::string listing = seal.toText();
        SealFiles::write(bundle, listing, Base64::encode(Ed25519::sign(listing, privateKey_)));
    }

private:
    static std::string joined(const std::string& fromTop, std::string_view path)
    {
        return fromTop.empty() ? std::string(path) : fromTop + '/' + std::string(path);
    }

    // A nested bundle met by a walk is sealed before the walk goes into it
    // (its folder is visited before its content is listed), together with
    // every nested bundle inside it, deepest first: each seal then covers the
    // finished seals of the bundles inside it.
    void sealNested(const std::filesystem::path& bundle, const std::string& fromTop)
    {
        try {
            seal(bundle, fromTop);
        } catch (const NestedFailure&) {
            throw;
        } catch (const std::runtime_error& error) {
            throw NestedFailure(fromTop + ": " + error.what());
        }
    }

    std::span<const unsigned char> privateKey_;
    BundleSeal::Nested nested_;
    // One digest (and its buffer) for every bundle sealed here.
    FileDigest digest_;
};

// The nested bundle's own seal must describe exactly the items the enclosing
// seal lists under it, and the enclosing seal must pin that very seal file.
void checkNested(int rootFd, const Index& outer, const Seal& outerSeal, const std::string& base,
                 const std::vector<Ed25519::PublicKey>& keys)
{
    const SealFiles::Content content = SealFiles::read(rootFd, base);
    const std::string prefix = base + "/";
    const auto pinned = outer.find(prefix + std::string(Seal::listingPath));
    if (pinned == outer.end() || pinned->second->kind != SealEntry::Kind::file
        || pinned->second->sha256 != FileDigest::hex(FileDigest::ofBytes(content.listing.data(), content.listing.size())))
        throw SealFailure("seal differs from the one the enclosing bundle sealed");
    const Seal nested = SignedSeal::trusted(content, keys);

    for (const SealEntry& entry : nested.entries) {
        const auto found = outer.find(entry.path == "." ? base : prefix + entry.path);
        if (found == outer.end())
            throw SealFailure("missing: " + entry.path);
        if (std::string difference = entry.differenceFrom(*found->second); !difference.empty())
            throw SealFailure(difference);
    }
    const Index own = nested.index();
    for (const SealEntry& entry : outerSeal.entries) {
        if (!entry.path.starts_with(prefix))
            continue;
        const std::string_view inside = std::string_view(entry.path).substr(prefix.size());
        if (!isOwnSealFile(inside) && !own.contains(inside))
            throw SealFailure("not in the seal: " + std::string(inside));
    }
    if (const auto escape = SymlinkCheck::firstEscape(nested))
        throw SealFailure(*escape);
}

} // namespace

void BundleSeal::write(const std::filesystem::path& bundle, std::span<const unsigned char> privateKey, Nested nested)
{
    if (privateKey.size() != Ed25519::seedSize)
        throw std::invalid_argument("an Ed25519 private key is 32 bytes, this one is "
                                    + std::to_string(privateKey.size()));
    SealWriter(privateKey, nested).seal(bundle, {});
}

SealResult BundleSeal::verify(const std::filesystem::path& bundle, const std::vector<std::string>& trustedKeys)
{
    try {
        const std::vector<Ed25519::PublicKey> keys = Ed25519::keys(trustedKeys);
        if (keys.empty())
            return {false, "no usable trusted key"};
        const Fd root = BundleTree::openRoot(bundle);
        const Seal seal = SignedSeal::trusted(SealFiles::read(root.get(), "."), keys);
        if (const auto escape = SymlinkCheck::firstEscape(seal))
            return {false, *escape};

        // The nested seals are small and checked against the listing before a
        // single file is hashed; the walk below then proves the listing.
        const Index index = seal.index();
        for (const SealEntry& entry : seal.entries) {
            if (entry.kind != SealEntry::Kind::directory || !isNestedBundle(entry.path))
                continue;
            try {
                checkNested(root.get(), index, seal, entry.path, keys);
            } catch (const SealFailure& failure) {
                return {false, entry.path + ": " + failure.what()};
            }
        }

        FileDigest digest;
        SealCheck(seal, digest).run(root.get());
        return {true, {}};
    } catch (const SealFailure& failure) {
        return {false, failure.what()};
    } catch (const std::system_error& error) {
        return {false, std::string("cannot read ") + error.what()};
    } catch (const std::exception& error) {
        return {false, error.what()};
    }
}
