/*
 * Converts between property-list bytes and PlistValue trees; libplist's nodes live only for the
 * length of a parse or write call. parse tests the size, the top-level type and the absence of NUL
 * bytes before valueOf copies the tree recursively. write goes the other way: nodeOf builds the
 * nodes, giving null for a value it cannot express, and libplist then serialises them in the
 * chosen format.
 */
#include "fennkit/PropertyList.h"

#include <plist/plist.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace PropertyList {

namespace {

// plist_t is a void pointer, so a unique_ptr<void> with this deleter owns a node together with
// everything below it.
struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// Deeper than any Info.plist; a hostile file must not exhaust the stack.
constexpr int maximumDepth = 32;

PlistValue valueOf(plist_t node, int depth)
{
    PlistValue value;
    // The top is depth 0, so nodes down to depth 32 are read. One at depth 33 stays `other` and
    // the parse still succeeds, but write then returns nothing for that tree.
    if (!node || depth > maximumDepth)
        return value;
    switch (plist_get_node_type(node)) {
    case PLIST_STRING: {
        uint64_t length = 0;
        // The pointer belongs to the node, so the text is copied, by length and not up to a
        // terminator.
        const char* text = plist_get_string_ptr(node, &length);
        if (text)
            value = PlistValue::ofText(std::string(text, std::size_t(length)));
        break;
    }
    case PLIST_BOOLEAN: {
        uint8_t flag = 0;
        plist_get_bool_val(node, &flag);
        value.kind = PlistValue::Kind::boolean;
        value.boolean = flag != 0;
        break;
    }
    case PLIST_UINT:
        value.kind = PlistValue::Kind::integer;
        plist_get_uint_val(node, &value.integer);
        break;
    case PLIST_REAL:
        value.kind = PlistValue::Kind::real;
        plist_get_real_val(node, &value.real);
        break;
    case PLIST_ARRAY: {
        value.kind = PlistValue::Kind::array;
        const uint32_t size = plist_array_get_size(node);
        for (uint32_t i = 0; i < size; ++i)
            value.items.push_back(valueOf(plist_array_get_item(node, i), depth + 1));
        break;
    }
    case PLIST_DICT: {
        value.kind = PlistValue::Kind::dictionary;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, it, &key, &item);
            // A null key is how libplist reports the end of the dictionary.
            if (!key)
                break;
            value.keys.emplace_back(key);
            value.items.push_back(valueOf(item, depth + 1));
            // The key is a copy handed to the caller, while the item still belongs to the
            // dictionary and must not be freed.
            std::free(key);
        }
        std::free(it);
        break;
    }
    default:
        break;
    }
    return value;
}

// libplist aborts the whole process (an assertion) when asked for a key whose
// text holds a NUL byte, which a binary plist can carry in UTF-16. Its XML form
// writes such bytes as they are, so a document whose XML form has one is
// refused before any key is read.
bool holdsNul(plist_t root)
{
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    // Failing to produce any XML counts as a NUL found, so such a document is refused too.
    const bool found = !xml || std::memchr(xml, 0, length) != nullptr;
    plist_to_xml_free(xml);
    return found;
}

// The caller owns the node returned. Null means that the value, or something nested in it, has no
// form to write.
plist_t nodeOf(const PlistValue& value)
{
    switch (value.kind) {
    case PlistValue::Kind::text:
        return plist_new_string(value.text.c_str());
    case PlistValue::Kind::boolean:
        return plist_new_bool(value.boolean ? 1 : 0);
    case PlistValue::Kind::integer:
        return plist_new_uint(value.integer);
    case PlistValue::Kind::real:
        return plist_new_real(value.real);
    case PlistValue::Kind::array:
    case PlistValue::Kind::dictionary: {
        const bool isArray = value.kind == PlistValue::Kind::array;
        // Owned here until it is complete, so an early return also frees the children already
        // attached.
        PlistPtr container(isArray ? plist_new_array() : plist_new_dict());
        for (std::size_t i = 0; i < value.items.size(); ++i) {
            plist_t child = nodeOf(value.items[i]);
            if (!child || (!isArray && i >= value.keys.size())) {
                // This child is not in the container yet, so nothing else would free it;
                // plist_free accepts null.
                plist_free(child);
                return nullptr;
            }
            // Both calls hand the child over to the container.
            if (isArray)
                plist_array_append_item(container.get(), child);
            else
                plist_dict_set_item(container.get(), value.keys[i].c_str(), child);
        }
        return container.release();
    }
    case PlistValue::Kind::other:
        break;
    }
    return nullptr;
}

} // namespace

std::optional<PlistValue> parse(std::string_view bytes)
{
    // The upper limit also keeps the narrowing to uint32_t below lossless.
    if (bytes.empty() || bytes.size() > maximumSize)
        return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), uint32_t(bytes.size()), &root);
    const PlistPtr owner(root);
    if (!root || plist_get_node_type(root) != PLIST_DICT || holdsNul(root))
        return std::nullopt;
    return valueOf(root, 0);
}

std::string write(const PlistValue& value, Format format)
{
    const PlistPtr root(nodeOf(value));
    if (!root)
        return {};
    char* data = nullptr;
    uint32_t length = 0;
    if (format == Format::xml)
        plist_to_xml(root.get(), &data, &length);
    else
        plist_to_bin(root.get(), &data, &length);
    // Copied before libplist's buffer is freed; a conversion that left data null gives an empty
    // string.
    const std::string bytes = data ? std::string(data, length) : std::string();
    std::free(data);
    return bytes;
}

} // namespace PropertyList
