/*
 * Turns one JSON object of a seal's listing into a checked entry, and words the difference between
 * a sealed entry and the one actually found. Decoding goes through StrictJson for the shape, then
 * through local checks for path, mode and digest, and a value that fails one of them throws
 * JsonShapeError. Comparison reports just the first difference it meets: type, then mode, then
 * content.
 */
#include "fennkit/SealEntry.h"

#include "fennkit/StrictJson.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>

namespace {

// Upper-case hex is refused as well, because differenceFrom compares digests as plain strings and
// would take two spellings of one digest for a changed file.
bool isLowerHexDigest(std::string_view text)
{
    return text.size() == 64
        && std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A sealed path never names anything outside the bundle: relative, no empty,
// "." or ".." component, no NUL.
bool isContainedPath(std::string_view path)
{
    if (path == ".")
        return true;
    if (path.empty() || path.find('\0') != std::string_view::npos)
        return false;
    std::size_t start = 0;
    // The bound includes the size itself so that a trailing slash is noticed: for "a/" the second
    // round starts at 2, finds an empty part and refuses the path. A leading slash fails on its
    // empty first part.
    while (start <= path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = slash + 1;
    }
    return true;
}

unsigned parseMode(const std::string& text)
{
    unsigned mode = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), mode, 8);
    // Exactly four octal digits pass: "0755" gives 493, "755" fails on its length, and "0789"
    // fails because parsing stops at the 8, before the end.
    if (text.size() != 4 || error != std::errc() || end != text.data() + text.size() || mode > 07777)
        throw JsonShapeError("bad mode \"" + text + "\"");
    return mode;
}

} // namespace

std::string_view SealEntry::kindName(Kind kind)
{
    switch (kind) {
    case Kind::directory:
        return "dir";
    case Kind::file:
        return "file";
    case Kind::symlink:
        return "link";
    }
    return "?";
}

std::string SealEntry::modeText(unsigned mode)
{
    std::string text(4, '0');
    // Filled from the right, three bits to a digit: 0755 writes 5, 5, 7 and then 0.
    for (int i = 3; i >= 0; --i, mode >>= 3)
        text[static_cast<std::size_t>(i)] = static_cast<char>('0' + (mode & 7));
    return text;
}

std::string SealEntry::differenceFrom(const SealEntry& actual) const
{
    if (kind != actual.kind)
        return "changed type: " + path + " (" + std::string(kindName(actual.kind)) + ", sealed "
            + std::string(kindName(kind)) + ")";
    if (kind != Kind::symlink && mode != actual.mode)
        return "changed mode: " + path + " (" + modeText(actual.mode) + ", sealed " + modeText(mode) + ")";
    if (kind == Kind::symlink && target != actual.target)
        return "changed symlink: " + path;
    if (kind == Kind::file && (size != actual.size || sha256 != actual.sha256))
        return "changed file: " + path;
    return {};
}

void from_json(const nlohmann::json& json, SealEntry& entry)
{
    StrictJson::requireObject(json, "a seal entry");
    // Decoding into a local leaves the caller's entry untouched when a later check throws.
    SealEntry decoded;
    decoded.path = StrictJson::text(json, "path");
    if (!isContainedPath(decoded.path))
        throw JsonShapeError("path leaves the bundle: \"" + decoded.path + "\"");
    const std::string type = StrictJson::text(json, "type");
    if (type == "dir") {
        decoded.kind = SealEntry::Kind::directory;
        decoded.mode = parseMode(StrictJson::text(json, "mode"));
    } else if (type == "file") {
        decoded.kind = SealEntry::Kind::file;
        decoded.mode = parseMode(StrictJson::text(json, "mode"));
        decoded.size = StrictJson::integer(json, "size");
        decoded.sha256 = StrictJson::text(json, "sha256");
        if (decoded.size < 0 || !isLowerHexDigest(decoded.sha256))
            throw JsonShapeError("bad size or digest for \"" + decoded.path + "\"");
    } else if (type == "link") {
        decoded.kind = SealEntry::Kind::symlink;
        decoded.target = StrictJson::text(json, "target");
        if (decoded.target.empty() || decoded.target.find('\0') != std::string::npos)
            throw JsonShapeError("bad symlink target for \"" + decoded.path + "\"");
    } else {
        throw JsonShapeError("unknown type \"" + type + "\"");
    }
    // isContainedPath accepts "." before the type is known, so a file or symlink under that path
    // has to be refused here.
    if (decoded.path == "." && decoded.kind != SealEntry::Kind::directory)
        throw JsonShapeError("the bundle itself must be a folder");
    entry = std::move(decoded);
}
