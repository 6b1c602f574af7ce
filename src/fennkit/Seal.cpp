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
    std::string text = "{\n \"format\": " + std::to_string(format) + ",\n \"entries\": [";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const SealEntry& entry = entries[i];
        nlohmann::ordered_json line {{"path", entry.path}, {"type", SealEntry::kindName(entry.kind)}};
        if (entry.kind == SealEntry::Kind::symlink) {
            line["target"] = entry.target;
        } else {
            line["mode"] = SealEntry::modeText(entry.mode);
        }
        if (entry.kind == SealEntry::Kind::file) {
            line["size"] = entry.size;
            line["sha256"] = entry.sha256;
        }
        text += (i == 0 ? "\n  " : ",\n  ") + line.dump();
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
