/*
 * Signs, verifies and makes keys with libsodium's detached Ed25519 calls. The functions that call
 * libsodium pass through requireSodium first, so callers have no set-up step of their own. Signing
 * starts from the seed alone: the key pair is derived again on each call, and the expanded secret
 * is wiped before the function returns or throws. A signature in text form is decoded once and
 * then tried against the given keys through verify.
 */
#include "fennkit/Ed25519.h"

#include "fennkit/Base64.h"
#include "fennkit/Unicode.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>

namespace {

// The static is initialised once, even when first calls race, and keeps its result, so a failure
// is thrown again on later calls. sodium_init gives 1 when the library was already set up, hence
// >= 0 and not == 0.
void requireSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}

const unsigned char* bytesOf(std::string_view text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

} // namespace

Ed25519::Signature Ed25519::sign(std::string_view message, std::span<const unsigned char> seed)
{
    requireSodium();
    if (seed.size() != seedSize)
        throw std::invalid_argument("an Ed25519 private key is 32 bytes, this one is "
                                    + std::to_string(seed.size()));
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    Signature signature {};
    if (crypto_sign_seed_keypair(publicKey, secretKey, seed.data()) != 0
        || crypto_sign_detached(signature.data(), nullptr, bytesOf(message), message.size(), secretKey) != 0) {
        sodium_memzero(secretKey, sizeof secretKey);
        throw std::runtime_error("Ed25519 signing failed");
    }
    sodium_memzero(secretKey, sizeof secretKey);
    return signature;
}

Ed25519::PublicKey Ed25519::publicKey(std::span<const unsigned char> seed)
{
    requireSodium();
    if (seed.size() != seedSize)
        throw std::invalid_argument("an Ed25519 private key is 32 bytes, this one is "
                                    + std::to_string(seed.size()));
    PublicKey key {};
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    const int status = crypto_sign_seed_keypair(key.data(), secretKey, seed.data());
    // Wiped before the status is examined, so the throw below cannot leave the secret on the
    // stack.
    sodium_memzero(secretKey, sizeof secretKey);
    if (status != 0)
        throw std::runtime_error("Ed25519 key derivation failed");
    return key;
}

bool Ed25519::verify(std::span<const unsigned char> signature, std::string_view message, const PublicKey& key)
{
    requireSodium();
    // libsodium gets only a pointer and reads 64 bytes from it, so the length has to be tested
    // first.
    return signature.size() == signatureSize
        && crypto_sign_verify_detached(signature.data(), bytesOf(message), message.size(), key.data()) == 0;
}

Ed25519::Seed Ed25519::generateSeed()
{
    requireSodium();
    Seed seed {};
    randombytes_buf(seed.data(), seed.size());
    return seed;
}

std::vector<Ed25519::PublicKey> Ed25519::keys(const std::vector<std::string>& base64Keys)
{
    std::vector<PublicKey> keys;
    for (const std::string& text : base64Keys) {
        const auto bytes = Base64::decode(text);
        // Skipping makes the result shorter than the input, so positions in the two lists need not
        // match.
        if (!bytes || bytes->size() != publicKeySize)
            continue;
        PublicKey key {};
        std::copy(bytes->begin(), bytes->end(), key.begin());
        keys.push_back(key);
    }
    return keys;
}

bool Ed25519::verifyText(std::string_view signatureText, std::string_view message, const std::vector<PublicKey>& keys)
{
    const auto signature = Base64::decode(Unicode::trimmed(signatureText));
    if (!signature || signature->size() != signatureSize)
        return false;
    // An empty key list verifies nothing.
    for (const PublicKey& key : keys) {
        if (verify(*signature, message, key))
            return true;
    }
    return false;
}
