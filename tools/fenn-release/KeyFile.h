#pragma once

#include "fennkit/Ed25519.h"

#include <filesystem>

// The maker's private key on disk: the raw 32-byte Ed25519 seed, readable by
// its owner only. Its bytes never appear in a message.
class KeyFile {
public:
    // Throws ToolError: missing, unreadable, or not exactly 32 bytes.
    static Ed25519::Seed read(const std::filesystem::path& path);
    // Creates the file (never over an existing one) with mode 0600. Throws ToolError.
    static void create(const std::filesystem::path& path, const Ed25519::Seed& seed);
};
