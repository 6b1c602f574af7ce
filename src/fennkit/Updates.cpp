/*
 * Checks and decodes update manifests, signs their bytes, and decides whether a release is newer
 * than the installed one. The signature covers the exact bytes received and is verified before
 * they are decoded. A bad signature and a malformed manifest both give an empty result, so a
 * caller cannot tell them apart.
 */
#include "fennkit/Updates.h"

#include "fennkit/Base64.h"
#include "fennkit/Ed25519.h"
#include "fennkit/FileDigest.h"
#include "fennkit/StrictJson.h"
#include "fennkit/VersionText.h"

#include <algorithm>

namespace Updates {

std::string manifestURL(std::string_view siteBaseURL)
{
    return std::string(siteBaseURL) + "/updates/manifest.json";
}

std::optional<Manifest> manifest(std::string_view bytes, std::string_view signature,
                                 const std::vector<std::string>& keys)
{
    if (!Ed25519::verifyText(signature, bytes, Ed25519::keys(keys)))
        return std::nullopt;
    return decode(bytes);
}

std::string sign(std::string_view bytes, std::span<const unsigned char> privateKey)
{
    const Ed25519::Signature signature = Ed25519::sign(bytes, privateKey);
    return Base64::encode(signature);
}

bool isNewer(const Release& release, const std::optional<std::string>& version,
             const std::optional<std::string>& build)
{
    // With no installed version, whatever is offered counts as newer.
    if (!version)
        return true;
    const std::vector<std::int64_t> offered = VersionText::components(release.version);
    const std::vector<std::int64_t> installed = VersionText::components(*version);
    const std::size_t positions = std::max(offered.size(), installed.size());
    for (std::size_t i = 0; i < positions; ++i) {
        // Missing positions count as zero, so {1, 2} equals {1, 2, 0} and the build decides.
        // Numbers are compared, not text: {1, 10} is above {1, 9}.
        const std::int64_t a = i < offered.size() ? offered[i] : 0;
        const std::int64_t b = i < installed.size() ? installed[i] : 0;
        if (a != b)
            return a > b;
    }
    // Equal versions: only a readable, larger build number makes the release newer.
    const auto offeredBuild = VersionText::integer(release.build);
    if (!offeredBuild || !build)
        return false;
    const auto installedBuild = VersionText::integer(*build);
    // The comparison is strict, so the same build is not offered again.
    return installedBuild && *installedBuild < *offeredBuild;
}

std::string sha256(const std::filesystem::path& file)
{
    FileDigest digest;
    return FileDigest::hex(digest.ofFile(file));
}

std::optional<Manifest> decode(std::string_view json)
{
    try {
        return Manifest::fromText(json);
    } catch (const JsonShapeError&) {
        return std::nullopt;
    }
}

std::string encode(const Manifest& manifest)
{
    return manifest.toText();
}

} // namespace Updates

