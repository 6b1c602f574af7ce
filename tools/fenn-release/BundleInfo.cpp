/*
 * Reads three identity strings from a bundle's Info.plist with libplist, which detects the XML or
 * binary form itself. The file is loaded whole and parsed into a tree that is owned for the length
 * of the call; the strings are copied out before it is freed.
 */
#include "BundleInfo.h"

#include "ToolError.h"

#include <plist/plist.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <memory>

namespace {

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<std::remove_pointer_t<plist_t>, PlistFree>;

std::string text(plist_t dictionary, const char* key)
{
    // The node still belongs to the dictionary and must not be freed here.
    const plist_t node = plist_dict_get_item(dictionary, key);
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        throw ToolError(std::string("Info.plist has no text ") + key);
    std::uint64_t length = 0;
    const char* value = plist_get_string_ptr(node, &length);
    return std::string(value, static_cast<std::size_t>(length));
}

} // namespace

BundleInfo BundleInfo::read(const std::filesystem::path& bundle)
{
    const std::filesystem::path path = bundle / "Contents" / "Info.plist";
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw ToolError(bundle.string() + " has no Contents/Info.plist");
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // libplist takes a 32-bit length, so a larger file is refused instead of being cut short by
    // the cast below.
    if (file.bad() || bytes.size() > std::numeric_limits<std::uint32_t>::max())
        throw ToolError("cannot read " + path.string());
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    // Takes ownership before the checks, so the tree is freed when one of them or text() throws.
    const PlistPtr owner(root);
    if (!root || plist_get_node_type(root) != PLIST_DICT)
        throw ToolError(path.string() + " is not a property list");
    return {text(root, "CFBundleShortVersionString"), text(root, "CFBundleVersion"),
            text(root, "CFBundleIdentifier")};
}
