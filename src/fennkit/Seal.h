#pragma once

#include "fennkit/SealEntry.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The signed listing of one bundle: every item in it, sorted by path. It lives
// in Contents/_CodeSignature/seal.json with its Ed25519 signature (Base64) in
// seal.json.sig beside it; those two files are the only items it leaves out.
class Seal {
public:
    static constexpr int format = 1;
    static constexpr std::string_view folder = "Contents/_CodeSignature";
    static constexpr std::string_view listingName = "seal.json";
    static constexpr std::string_view signatureName = "seal.json.sig";
    static constexpr std::string_view listingPath = "Contents/_CodeSignature/seal.json";
    static constexpr std::string_view signaturePath = "Contents/_CodeSignature/seal.json.sig";

    std::vector<SealEntry> entries;

    // Paths relative to the bundle that is sealed or verified: a folder ending
    // in ".app" anywhere inside its Contents is a bundle of its own, with its
    // own seal; the seal's own two files are the ones it leaves out.
    static bool isNestedBundle(std::string_view path) { return path.starts_with("Contents/") && path.ends_with(".app"); }
    static bool isOwnFile(std::string_view path) { return path == listingPath || path == signaturePath; }

    // Throws JsonShapeError: wrong format, bad entry, paths not strictly sorted
    // (so no duplicates), no root, an item whose parent is not a sealed folder.
    static Seal fromText(std::string_view text);
    std::string toText() const;

    // The listing's order: the bundle folder "." first, then paths bytewise.
    static bool before(const SealEntry& a, const SealEntry& b);
    void sort();
    // Path -> entry; the views point into `entries`, so the seal must outlive it.
    std::unordered_map<std::string_view, const SealEntry*> index() const;
};
