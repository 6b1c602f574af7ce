/*
 * Reads a bundle's version, build and identifier through fennkit's PropertyList. The file is
 * loaded whole, parsed, and each key is then required to be text, with a ToolError at the first
 * step that fails.
 */
#include "ReleaseBundle.h"

#include "ToolError.h"

#include "fennkit/PropertyList.h"

#include <fstream>
#include <iterator>

namespace {

std::string text(const PlistValue& dictionary, const char* key)
{
    auto value = dictionary.string(key);
    if (!value)
        throw ToolError(std::string("Info.plist has no text ") + key);
    return std::move(*value);
}

} // namespace

ReleaseBundle ReleaseBundle::read(const std::filesystem::path& bundle)
{
    const std::filesystem::path path = bundle / "Contents" / "Info.plist";
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw ToolError(bundle.string() + " has no Contents/Info.plist");
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Reaching the end of the file does not set badbit, so this catches real read errors only.
    if (file.bad())
        throw ToolError("cannot read " + path.string());
    const auto root = PropertyList::parse(bytes);
    if (!root)
        throw ToolError(path.string() + " is not a property list");
    // The order must follow the struct's fields, since all three are plain strings and a swap
    // would still compile.
    return {text(*root, "CFBundleShortVersionString"), text(*root, "CFBundleVersion"), text(*root, "CFBundleIdentifier")};
}
