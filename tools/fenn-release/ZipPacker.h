#pragma once

#include <filesystem>

// Zips a bundle folder, the folder itself as the archive's single top-level
// item, keeping every mode and storing symlinks as symlinks (what the app's
// expansion restores). Never follows a symlink while reading the bundle.
class ZipPacker {
public:
    // Writes the zip next to its final name and renames it into place, so a
    // failed run leaves no partial archive. Throws ToolError.
    static void pack(const std::filesystem::path& bundle, const std::filesystem::path& zip);
};
