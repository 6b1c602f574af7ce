#pragma once

#include "fennkit/BundleTree.h"
#include "fennkit/FileDigest.h"
#include "fennkit/Seal.h"

#include <string_view>
#include <unordered_map>
#include <vector>

// Compares a bundle on disk with its seal, item by item. Throws SealFailure
// with the first difference.
class SealCheck {
public:
    SealCheck(const Seal& seal, FileDigest& digest);

    // A structural pass first (types, modes, symlinks, sizes: cheap, so most
    // tampering is found before a byte is hashed), then the contents.
    void run(int rootFd);

private:
    void pass(int rootFd, bool hashContents);
    void check(const BundleTree::Node& node, bool hashContents);

    const Seal& seal_;
    FileDigest& digest_;
    std::unordered_map<std::string_view, std::size_t> index_;
    std::vector<char> seen_;
};
