/*
 * Matches the members of a release's archive with the items of its seal and decides which file
 * contents the installed copy can supply and which must be fetched. The constructor does the
 * checking and throws at the first mismatch, so a finished plan only answers lookups. It keeps
 * pointers into the caller's member list, which must outlive the plan unchanged, while installed
 * paths are copied. spans() turns the members to fetch into byte ranges.
 */
#include "fennkit/DeltaPlan.h"

#include "fennkit/ZipDirectory.h"

#include <algorithm>

namespace {

[[noreturn]] void refusePlan(const std::string& why)
{
    throw ZipLayoutError(why);
}

ZipMember::Kind zipKindOf(SealEntry::Kind kind)
{
    switch (kind) {
    case SealEntry::Kind::directory:
        return ZipMember::Kind::directory;
    case SealEntry::Kind::symlink:
        return ZipMember::Kind::symlink;
    default:
        return ZipMember::Kind::file;
    }
}

std::string memberName(std::string_view folder, std::string_view path)
{
    // Folders are looked up without a trailing slash: in Demo.app, "." gives Demo.app and Contents
    // gives Demo.app/Contents.
    return path == "." ? std::string(folder) : std::string(folder) + "/" + std::string(path);
}

} // namespace

std::string DeltaPlan::bundleFolder(const std::vector<ZipMember>& members)
{
    std::string folder;
    for (const ZipMember& member : members) {
        const std::string top = member.name.substr(0, member.name.find('/'));
        if (folder.empty())
            folder = top;
        if (top != folder)
            refusePlan("more than the bundle folder at the archive's top: " + folder + " and " + top);
    }
    // An empty member list is refused here as well, since folder is then still empty.
    if (!folder.ends_with(".app") || folder == ".app")
        refusePlan("no bundle folder at the archive's top");
    return folder;
}

const ZipMember* DeltaPlan::find(const std::vector<ZipMember>& members, std::string_view folder, std::string_view path)
{
    const std::string name = memberName(folder, path);
    const auto found = std::find_if(members.begin(), members.end(), [&name](const ZipMember& m) { return m.name == name; });
    return found == members.end() ? nullptr : &*found;
}

DeltaPlan::DeltaPlan(const Seal& seal, const std::vector<ZipMember>& members, const Seal& installed)
    : m_folder(bundleFolder(members))
{
    std::unordered_map<std::string_view, const ZipMember*> byName;
    // emplace keeps the first member of a name; a duplicate stays unmapped and shows up in the
    // count at the end.
    for (const ZipMember& member : members)
        byName.emplace(member.name, &member);
    std::unordered_map<std::string_view, const std::string*> installedByDigest;
    for (const SealEntry& entry : installed.entries) {
        if (entry.kind == SealEntry::Kind::file)
            installedByDigest.emplace(entry.sha256, &entry.path);
    }

    std::size_t mapped = 0;
    for (const SealEntry& entry : seal.entries) {
        const auto found = byName.find(memberName(m_folder, entry.path));
        if (found == byName.end())
            refusePlan("a sealed item the archive doesn't hold: " + entry.path);
        const ZipMember& member = *found->second;
        if (member.kind != zipKindOf(entry.kind))
            refusePlan("a member of another kind than sealed: " + entry.path);
        if (entry.kind != SealEntry::Kind::symlink && member.mode != entry.mode)
            refusePlan("a member of another mode than sealed: " + entry.path);
        if (entry.kind == SealEntry::Kind::file && member.size != std::uint64_t(entry.size))
            refusePlan("a member of another size than sealed: " + entry.path);
        m_members.emplace(entry.path, &member);
        ++mapped;
        if (entry.kind != SealEntry::Kind::file)
            continue;
        // Looked up by digest, not by path, so a file that was moved or renamed is still reused.
        // An empty file without a match is not fetched, as it has no bytes to get.
        if (const auto same = installedByDigest.find(entry.sha256); same != installedByDigest.end())
            m_fromInstalled.emplace(entry.path, *same->second);
        else if (entry.size > 0)
            m_fetched.push_back(&member);
    }
    // The seal's own two files are the only members it doesn't list.
    for (const std::string_view own : {Seal::listingPath, Seal::signaturePath}) {
        const auto found = byName.find(memberName(m_folder, own));
        if (found == byName.end() || found->second->kind != ZipMember::Kind::file)
            refusePlan("no seal file " + std::string(own) + " in the archive");
        m_members.emplace(std::string(own), found->second);
        ++mapped;
    }
    // Each sealed item has found its member by now, so a difference means extra ones: 10 sealed
    // items need exactly 12 members.
    if (mapped != members.size())
        refusePlan("members the seal doesn't list");
    // spans() needs this order, because it compares each member with the last span only.
    std::sort(m_fetched.begin(), m_fetched.end(),
              [](const ZipMember* a, const ZipMember* b) { return a->localOffset < b->localOffset; });
}

const std::string* DeltaPlan::installedFor(const std::string& path) const
{
    const auto found = m_fromInstalled.find(path);
    return found == m_fromInstalled.end() ? nullptr : &found->second;
}

std::vector<DeltaPlan::Span> DeltaPlan::spans(std::uint64_t gap) const
{
    std::vector<Span> spans;
    for (const ZipMember* member : m_fetched) {
        // With a gap of 65536, members at [0, 1000) and [60000, 70000) merge into [0, 70000), as
        // 60000 <= 66536; one at 200000 is past 135536 and starts a new span. max keeps the span
        // from shrinking when a member ends before it does.
        if (!spans.empty() && member->localOffset <= spans.back().end + gap)
            spans.back().end = std::max(spans.back().end, member->end);
        else
            spans.push_back({member->localOffset, member->end});
    }
    return spans;
}

std::uint64_t DeltaPlan::bytes(const std::vector<Span>& spans)
{
    std::uint64_t total = 0;
    // Gaps swallowed by merging count too, so this is what gets requested, not the sum of the
    // members.
    for (const Span& span : spans)
        total += span.end - span.first;
    return total;
}
