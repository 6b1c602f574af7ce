#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Ed25519 (RFC 8032) through libsodium. A private key is the 32-byte seed; a
// public key travels as the Base64 text of its 32 raw bytes.
class Ed25519 {
public:
    static constexpr std::size_t seedSize = 32;
    static constexpr std::size_t publicKeySize = 32;
    static constexpr std::size_t signatureSize = 64;
    using PublicKey = std::array<unsigned char, publicKeySize>;
    using Signature = std::array<unsigned char, signatureSize>;
    using Seed = std::array<unsigned char, seedSize>;

    // Throws std::invalid_argument when the seed is not 32 bytes.
    static Signature sign(std::string_view message, std::span<const unsigned char> seed);
    static PublicKey publicKey(std::span<const unsigned char> seed);
    static bool verify(std::span<const unsigned char> signature, std::string_view message, const PublicKey& key);

    // A fresh seed from the system's CSPRNG.
    static Seed generateSeed();

    // The usable keys of a list of Base64 texts, in order; malformed entries are dropped.
    static std::vector<PublicKey> keys(const std::vector<std::string>& base64Keys);

    // Whether the signature text (Base64, white space around it allowed) verifies the
    // message under any of the keys.
    static bool verifyText(std::string_view signatureText, std::string_view message,
                           const std::vector<PublicKey>& keys);
};
