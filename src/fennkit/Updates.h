#pragma once

#include "fennkit/Manifest.h"
#include "fennkit/Release.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The signed update list: where it lives, how it is verified and decoded, how
// the maker signs it, how a release compares with an installed copy, and the
// digest that checks a download. Pure functions; safe on any thread.
namespace Updates {

// The manifest's address on the maker's site; its signature is this plus ".sig".
std::string manifestURL(std::string_view siteBaseURL);

// The manifest, when the signature verifies under one of the keys (Base64 texts,
// in order of preference; malformed ones are skipped) and the bytes then decode.
// Nothing of an unsigned document is parsed.
std::optional<Manifest> manifest(std::string_view bytes, std::string_view signature,
                                 const std::vector<std::string>& keys);

// The Base64 signature of the bytes by the 32-byte private seed; throws
// std::invalid_argument for a key of the wrong size.
std::string sign(std::string_view bytes, std::span<const unsigned char> privateKey);

// Whether the release is newer than the installed copy (nullopt version: none installed).
bool isNewer(const Release& release, const std::optional<std::string>& version,
             const std::optional<std::string>& build);

// The file's SHA-256 as 64 lower-case hex digits; throws std::system_error
// carrying the OS error when it cannot be opened or read.
std::string sha256(const std::filesystem::path& file);

std::optional<Manifest> decode(std::string_view json);
std::string encode(const Manifest& manifest);

} // namespace Updates
