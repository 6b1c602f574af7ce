/*
 * Lets a listing through in three steps: its signature must verify, its text must parse, and none
 * of its entries may be writable by group or others. The signature comes first so that unsigned
 * text never reaches the parser from here.
 */
#include "fennkit/SignedSeal.h"

#include "fennkit/StrictJson.h"

#include <sys/stat.h>

Seal SignedSeal::trusted(const SealFiles::Content& content, const std::vector<Ed25519::PublicKey>& keys)
{
    if (!Ed25519::verifyText(content.signature, content.listing, keys))
        throw SealFailure("seal not signed by a trusted key");
    Seal seal;
    try {
        seal = Seal::fromText(content.listing);
    } catch (const JsonShapeError& error) {
        throw SealFailure(std::string("malformed seal: ") + error.what());
    }
    // The bundle must match the seal's modes, so this keeps such items off the disk too.
    for (const SealEntry& entry : seal.entries) {
        if (const std::string writable = writableByOthers(entry); !writable.empty())
            throw SealFailure(writable);
    }
    return seal;
}

std::string SignedSeal::writableByOthers(const SealEntry& entry)
{
    // Mode 0664 has the group write bit and is refused, while 0644 passes.
    if (entry.kind == SealEntry::Kind::symlink || (entry.mode & (S_IWGRP | S_IWOTH)) == 0)
        return {};
    return "writable by other users (mode " + SealEntry::modeText(entry.mode) + "): " + entry.path;
}
