#include "fennkit/Base64.h"

#include <sodium.h>

std::string Base64::encode(std::span<const unsigned char> bytes)
{
    const std::size_t size = sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    std::string text(size, '\0');
    sodium_bin2base64(text.data(), size, bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    text.resize(size - 1); // the encoder counts its terminating NUL
    return text;
}

std::optional<std::vector<unsigned char>> Base64::decode(std::string_view text)
{
    std::vector<unsigned char> bytes(text.size() / 4 * 3 + 3);
    std::size_t length = 0;
    // No ignore set and no end pointer: any byte that is not part of a valid
    // padded encoding makes the whole text fail.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL)
        != 0)
        return std::nullopt;
    bytes.resize(length);
    return bytes;
}
