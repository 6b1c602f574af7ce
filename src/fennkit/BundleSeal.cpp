/*
 * Writes a bundle's seal and verifies a bundle against the seal it carries. Writing checks the
 * key's length and leaves the rest to SealWriter. Verifying goes from cheap to costly: the keys,
 * the signed listing, its symlinks, each nested bundle's seal against the outer listing, and last
 * the walk over the files on disk. Inner steps throw, and verify turns each exception into a
 * failed result with its reason.
 */
#include "fennkit/BundleSeal.h"

#include "fennkit/BundleTree.h"
#include "fennkit/Ed25519.h"
#include "fennkit/FileDigest.h"
#include "fennkit/Seal.h"
#include "fennkit/SealCheck.h"
#include "fennkit/SealFiles.h"
#include "fennkit/SealWriter.h"
#include "fennkit/SignedSeal.h"
#include "fennkit/SymlinkCheck.h"

#include <stdexcept>
#include <system_error>

namespace {

using Index = std::unordered_map<std::string_view, const SealEntry*>;

// The nested bundle's own seal must describe exactly the items the enclosing
// seal lists under it, and the enclosing seal must pin that very seal file.
void checkNested(int rootFd, const Index& outer, const Seal& outerSeal, const std::string& base,
                 const std::vector<Ed25519::PublicKey>& keys)
{
    const SealFiles::Content content = SealFiles::read(rootFd, base);
    const std::string prefix = base + "/";
    const auto pinned = outer.find(prefix + std::string(Seal::listingPath));
    // The digest is taken from the bytes already in memory, the same ones parsed below, so the
    // listing compared and the listing used cannot differ.
    if (pinned == outer.end() || pinned->second->kind != SealEntry::Kind::file
        || pinned->second->sha256 != FileDigest::hex(FileDigest::ofBytes(content.listing.data(), content.listing.size())))
        throw SealFailure("seal differs from the one the enclosing bundle sealed");
    const Seal nested = SignedSeal::trusted(content, keys);

    for (const SealEntry& entry : nested.entries) {
        // Nested paths are relative to the nested bundle: with base "Contents/A.app", "Contents/x"
        // is looked up as "Contents/A.app/Contents/x", and "." as the base itself.
        const auto found = outer.find(entry.path == "." ? base : prefix + entry.path);
        if (found == outer.end())
            throw SealFailure("missing: " + entry.path);
        if (std::string difference = entry.differenceFrom(*found->second); !difference.empty())
            throw SealFailure(difference);
    }
    const Index own = nested.index();
    // The other direction: the loop above finds items the outer seal lacks, this one items only
    // the outer seal has.
    for (const SealEntry& entry : outerSeal.entries) {
        if (!entry.path.starts_with(prefix))
            continue;
        const std::string_view inside = std::string_view(entry.path).substr(prefix.size());
        if (!Seal::isOwnFile(inside) && !own.contains(inside))
            throw SealFailure("not in the seal: " + std::string(inside));
    }
    // A link can stay inside the enclosing bundle and still leave the nested one, so the outer
    // check does not cover this.
    if (const auto escape = SymlinkCheck::firstEscape(nested))
        throw SealFailure(*escape);
}

} // namespace

void BundleSeal::write(const std::filesystem::path& bundle, std::span<const unsigned char> privateKey, Nested nested)
{
    if (privateKey.size() != Ed25519::seedSize)
        throw std::invalid_argument("an Ed25519 private key is 32 bytes, this one is "
                                    + std::to_string(privateKey.size()));
    SealWriter(privateKey, nested).seal(bundle);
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
        // The listing is flat, so a bundle nested in a nested one is reached here too and compared
        // with the outermost seal.
        for (const SealEntry& entry : seal.entries) {
            if (entry.kind != SealEntry::Kind::directory || !Seal::isNestedBundle(entry.path))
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
        // The specific handlers must come before std::exception, which would otherwise take a
        // system_error and lose the "cannot read" prefix.
        return {false, failure.what()};
    } catch (const std::system_error& error) {
        return {false, std::string("cannot read ") + error.what()};
    } catch (const std::exception& error) {
        return {false, error.what()};
    }
}
