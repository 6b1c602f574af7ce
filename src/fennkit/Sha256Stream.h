#pragma once

#include "fennkit/FileDigest.h"

#include <cstddef>

struct evp_md_ctx_st;

// SHA-256 of bytes that arrive piece by piece: a file as it is copied or
// expanded, hashed in the same pass that writes it.
class Sha256Stream {
public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;

    void add(const void* data, std::size_t size);
    // The digest of everything added; the stream starts afresh.
    FileDigest::Bytes finish();

private:
    evp_md_ctx_st* context_ = nullptr;
};
