#pragma once

#include "fennkit/BundleSeal.h"
#include "fennkit/FileDigest.h"

#include <filesystem>
#include <span>
#include <string>

// Writes the seal of a bundle and, unless told to keep theirs, of every
// bundle nested in it, all with one key. A nested bundle is sealed when the
// walk of the bundle around it meets its folder, before the walk lists what
// is inside: each seal then covers the finished seals of the bundles inside
// it, and each bundle is walked once. Throws std::runtime_error with the
// reason, prefixed with the nested bundle's path for a failure inside one.
class SealWriter {
public:
    SealWriter(std::span<const unsigned char> privateKey, BundleSeal::Nested nested);

    void seal(const std::filesystem::path& bundle) { seal(bundle, {}); }

private:
    // `fromTop`: the bundle's path relative to the one whose seal was asked
    // for, empty for that one. Nested bundles are those of that top bundle.
    void seal(const std::filesystem::path& bundle, const std::string& fromTop);
    void sealNested(const std::filesystem::path& bundle, const std::string& fromTop);

    std::span<const unsigned char> privateKey_;
    BundleSeal::Nested nested_;
    // One digest (and its buffer) for every bundle sealed here.
    FileDigest digest_;
};
