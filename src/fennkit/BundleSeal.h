#pragma once

#include "fennkit/SealResult.h"

#include <filesystem>
#include <span>
#include <string>
#include <vector>

// Our equivalent of a deep, strict code signature for an app bundle. The seal
// (Contents/_CodeSignature/seal.json, signed in seal.json.sig) lists every
// folder, file and symlink of the bundle with its mode, each file's size and
// SHA-256 and each symlink's target. Verification passes only when the bundle
// is exactly what was sealed: nothing extra, missing or changed, no hard link
// or special file, no symlink leaving the bundle, signed by a trusted key; and
// every nested bundle (a folder ending in ".app" inside Contents) carries a
// seal of its own that passes the same way.
class BundleSeal {
public:
    enum class Nested {
        reseal, // seal the nested bundles first, deepest first, with the same key
        keep,   // leave their seals as they are (for example a helper sealed by its own maker)
    };

    // Seals the bundle. Throws std::invalid_argument for a key that is not a
    // 32-byte seed, std::runtime_error (with the reason) for a bundle that
    // cannot be sealed: no Contents folder, a hard link, a special file, a
    // symlink leaving the bundle, an unreadable item.
    static void write(const std::filesystem::path& bundle, std::span<const unsigned char> privateKey,
                      Nested nested = Nested::reseal);

    // Never throws; slow only in proportion to the bytes of the bundle (each
    // file is hashed once). Call it off the main thread.
    static SealResult verify(const std::filesystem::path& bundle, const std::vector<std::string>& trustedKeys);
};
