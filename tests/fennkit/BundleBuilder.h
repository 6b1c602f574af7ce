#pragma once

#include <filesystem>
#include <string>

// Writes small but realistic app bundles for the tests: Info.plist, an
// executable, resources, a framework-style "Versions/Current" symlink, and
// optionally a nested helper app.
class BundleBuilder {
public:
    enum class PlistFormat { xml, binary };

    static std::filesystem::path make(const std::filesystem::path& folder, const std::string& name,
                                      bool withHelper, PlistFormat format = PlistFormat::xml);
    static void writeInfoPlist(const std::filesystem::path& bundle, const std::string& identifier,
                               const std::string& version, const std::string& build, PlistFormat format);
    static void writeFile(const std::filesystem::path& path, const std::string& bytes, unsigned mode = 0644);
    // The file's bytes; empty when it can't be read.
    static std::string readFile(const std::filesystem::path& path);

    static constexpr const char* helperPath = "Contents/Helpers/Helper.app";
};
