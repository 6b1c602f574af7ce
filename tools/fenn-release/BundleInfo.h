#pragma once

#include <filesystem>
#include <string>

// What a release entry needs from a bundle's Contents/Info.plist (XML or binary).
struct BundleInfo {
    std::string version;  // CFBundleShortVersionString
    std::string build;    // CFBundleVersion
    std::string bundleID; // CFBundleIdentifier

    // Throws ToolError: no Info.plist, not a property list, a key missing or not a string.
    static BundleInfo read(const std::filesystem::path& bundle);
};
