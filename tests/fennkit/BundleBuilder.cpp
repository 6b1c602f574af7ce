/*
 * Builds sample app bundles on disk for tests, and reads and writes single files with exact bytes
 * and modes. The bundle maker goes through the file writer for each regular file, so folders
 * appear on demand and write errors surface as exceptions. It lays down content and symlinks first
 * and sets folder modes last. Nothing is kept between calls.
 */
#include "BundleBuilder.h"

#include <plist/plist.h>
#include <sys/stat.h>

#include <fstream>
#include <stdexcept>

void BundleBuilder::writeFile(const std::filesystem::path& path, const std::string& bytes, unsigned mode)
{
    std::filesystem::create_directories(path.parent_path());
    // Closing before the check flushes buffered bytes, so a late write error also shows in the
    // stream state. The chmod then sets the exact mode, whatever the umask took away at creation.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
    file.close();
    if (!file || ::chmod(path.c_str(), mode) != 0)
        throw std::runtime_error("cannot write " + path.string());
}

void BundleBuilder::writeInfoPlist(const std::filesystem::path& bundle, const std::string& identifier,
                                   const std::string& version, const std::string& build, PlistFormat format)
{
    plist_t root = plist_new_dict();
    // The dictionary takes ownership of each new node, so the single plist_free of the root
    // releases them all.
    plist_dict_set_item(root, "CFBundleIdentifier", plist_new_string(identifier.c_str()));
    plist_dict_set_item(root, "CFBundleShortVersionString", plist_new_string(version.c_str()));
    plist_dict_set_item(root, "CFBundleVersion", plist_new_string(build.c_str()));
    plist_dict_set_item(root, "CFBundleExecutable", plist_new_string("app"));
    char* bytes = nullptr;
    uint32_t length = 0;
    if (format == PlistFormat::xml)
        plist_to_xml(root, &bytes, &length);
    else
        plist_to_bin(root, &bytes, &length);
    // Binary plists may hold NUL bytes, so the string is built from the length and not from a
    // terminator.
    writeFile(bundle / "Contents" / "Info.plist", std::string(bytes, length));
    if (format == PlistFormat::xml)
        plist_to_xml_free(bytes);
    else
        plist_to_bin_free(bytes);
    plist_free(root);
}

std::filesystem::path BundleBuilder::make(const std::filesystem::path& folder, const std::string& name,
                                          bool withHelper, PlistFormat format)
{
    const std::filesystem::path bundle = folder / (name + ".app");
    std::filesystem::create_directories(bundle / "Contents");
    writeInfoPlist(bundle, "com.example." + name, "2.10.1", "57", format);
    writeFile(bundle / "Contents/MacOS/app", "#!/bin/sh\nexit 0\n", 0755);
    // 131 and 251 share no factor, so the pattern repeats only every 251 bytes; byte 1 is 131,
    // byte 2 is 262 % 251 = 11.
    std::string data(70000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>((i * 131) % 251);
    writeFile(bundle / "Contents/Resources/data.bin", data);
    writeFile(bundle / "Contents/Resources/Versions/A/lib.txt", "library text\n");
    // Link targets resolve from the link's own folder: "A" means Versions/A. Creating a link
    // throws if the name exists, so a folder can take each bundle name only once.
    std::filesystem::create_directory_symlink("A", bundle / "Contents/Resources/Versions/Current");
    std::filesystem::create_symlink("Versions/Current/lib.txt", bundle / "Contents/Resources/current");
    writeFile(bundle / "Contents/Resources/empty", "");
    if (withHelper) {
        const std::filesystem::path helper = bundle / helperPath;
        std::filesystem::create_directories(helper / "Contents");
        writeInfoPlist(helper, "com.example." + name + ".Helper", "2.10.1", "57", format);
        writeFile(helper / "Contents/MacOS/helper", "#!/bin/sh\nexit 1\n", 0755);
        writeFile(helper / "Contents/Resources/helper.txt", "helper resource\n");
    }
    // Folder modes independent of the umask of whoever runs the tests.
    ::chmod(bundle.c_str(), 0755);
    // The iterator leaves out the bundle folder itself, hence the separate chmod above.
    // is_directory() follows links, so the symlink test keeps chmod from acting through
    // Versions/Current.
    for (const auto& item : std::filesystem::recursive_directory_iterator(bundle)) {
        if (item.is_directory() && !item.is_symlink())
            ::chmod(item.path().c_str(), 0755);
    }
    return bundle;
}

std::string BundleBuilder::readFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}
