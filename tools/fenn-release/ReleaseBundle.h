#pragma once

#include <filesystem>
#include <string>

// What a release entry needs from the bundle being packed: the identity in
// its Contents/Info.plist (XML or binary).
struct ReleaseBundle {
    std::string version;  // CFBundleShortVersionString
    std::string build;    // CFBundleVersion
    std::string bundleID; // CFBundleIdentifier

    // Throws ToolError: no Info.plist, not a property list, a key missing or not a string.
    static ReleaseBundle read(const std::filesystem::path& bundle);
};
