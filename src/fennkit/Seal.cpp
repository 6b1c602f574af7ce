#include "fennkit/Seal.h"

#include "fennkit/StrictJson.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

std::string_view parentOf(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view(".") : path.substr(0, slash);
}

// JSON's escaping of the text, as nlohmann::json dumps it (UTF-8 kept, and a
// type_error for bytes that are not UTF-8). Printable ASCII without a quote or
// backslash, nearly every path and all digests, needs none and is copied.
void appendQuoted(std::string& text, const std::string& value)
{
    const bool plain = std::all_of(value.begin(), value.end(),
                                   [](char c) { return c >= 0x20 && c <= 0x7E && c != '"' && c != '\\'; });
    if (!plain) {
        text += nlohmann::json(value).dump();
        return;
    }
    text += '"';
    text += value;
    text += '"';
}

} // namespace

Seal Seal::fromText(std::string_view text)
{
    const auto json = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (json.is_discarded())
        throw JsonShapeError("not valid JSON");
    StrictJson::requireObject(json, "the seal");
    if (StrictJson::integer(json, "format") != format)
        throw JsonShapeError("unsupported seal format");
    const nlohmann::json& list = StrictJson::member(json, "entries");
    if (!list.is_array())
        throw JsonShapeError("\"entries\" is not an array");

    Seal seal;
    seal.entries.reserve(list.size());
    for (const nlohmann::json& item : list)
        seal.entries.push_back(item.get<SealEntry>());
    if (seal.entries.empty() || seal.entries.front().path != ".")
        throw JsonShapeError("the bundle folder itself is not sealed");
    for (std::size_t i = 1; i < seal.entries.size(); ++i) {
        if (!before(seal.entries[i - 1], seal.entries[i]))
            throw JsonShapeError("entries not sorted or repeated at \"" + seal.entries[i].path + "\"");
    }
    const auto byPath = seal.index();
    for (const SealEntry& entry : seal.entries) {
        if (entry.path == ".")
            continue;
        const auto parent = byPath.find(parentOf(entry.path));
        if (parent == byPath.end() || parent->second->kind != SealEntry::Kind::directory)
            throw JsonShapeError("\"" + entry.path + "\" is not inside a sealed folder");
    }
    return seal;
}

std::string Seal::toText() const
{
    // One entry a line, keys in reading order: a listing a person can diff.
    // Each line is what an ordered_json of those keys dumps; it is written
    // directly because building that object was most of a small seal's cost.
    std::string text = "{\n \"format\": " + std::to_string(format) + ",\n \"entries\": [";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const SealEntry& entry = entries[i];
        text += i == 0 ? "\n  " : ",\n  ";
        text += "{\"path\":";
        appendQuoted(text, entry.path);
        text += ",\"type\":\"";
        text += SealEntry::kindName(entry.kind);
        text += '"';
        if (entry.kind == SealEntry::Kind::symlink) {
            text += ",\"target\":";
            appendQuoted(text, entry.target);
        } else {
            text += ",\"mode\":\"";
            text += SealEntry::modeText(entry.mode);
            text += '"';
        }
        if (entry.kind == SealEntry::Kind::file) {
            text += ",\"size\":";
            text += std::to_string(entry.size);
            text += ",\"sha256\":";
            appendQuoted(text, entry.sha256);
        }
        text += '}';
    }
    return text + "\n ]\n}\n";
}

bool Seal::before(const SealEntry& a, const SealEntry& b)
{
    if (a.path == "." || b.path == ".")
        return a.path == "." && b.path != ".";
    return a.path < b.path;
}

void Seal::sort()
{
    std::sort(entries.begin(), entries.end(), before);
}

std::unordered_map<std::string_view, const SealEntry*> Seal::index() const
{
    std::unordered_map<std::string_view, const SealEntry*> byPath;
    byPath.reserve(entries.size());
    for (const SealEntry& entry : entries)
        byPath.emplace(entry.path, &entry);
    return byPath;
}
