/*
 * Wraps one OpenSSL digest context, owned by the object from construction to destruction, and
 * turns failing digest calls into std::runtime_error.
 */
#include "fennkit/Sha256Stream.h"

#include <openssl/evp.h>

#include <stdexcept>

Sha256Stream::Sha256Stream() : context_(EVP_MD_CTX_new())
{
    if (!context_ || EVP_DigestInit_ex(context_, EVP_sha256(), nullptr) != 1) {
        // No destructor runs when a constructor throws, so the context is freed here; freeing a
        // null one does nothing.
        EVP_MD_CTX_free(context_);
        throw std::runtime_error("SHA-256 could not start");
    }
}

Sha256Stream::~Sha256Stream()
{
    EVP_MD_CTX_free(context_);
}

void Sha256Stream::add(const void* data, std::size_t size)
{
    if (EVP_DigestUpdate(context_, data, size) != 1)
        throw std::runtime_error("SHA-256 failed");
}

FileDigest::Bytes Sha256Stream::finish()
{
    FileDigest::Bytes digest {};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_, digest.data(), &length) != 1
        || EVP_DigestInit_ex(context_, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    return digest;
}
