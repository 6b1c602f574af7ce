#pragma once

#include "fennkit/Ed25519.h"
#include "fennkit/Seal.h"
#include "fennkit/SealFiles.h"

#include <vector>

// A seal's listing taken only once its signature verifies under one of the
// trusted keys: the bundle's own seal, a nested bundle's, or a release's seal
// read from its archive before the bundle exists.
class SignedSeal {
public:
    // Throws SealFailure: not signed by a trusted key, a malformed listing, an
    // item that other users could write.
    static Seal trusted(const SealFiles::Content& content, const std::vector<Ed25519::PublicKey>& keys);
    // An item that other users may change is no longer the maker's, whatever
    // its seal says: why this one is refused, or nothing.
    static std::string writableByOthers(const SealEntry& entry);
};
