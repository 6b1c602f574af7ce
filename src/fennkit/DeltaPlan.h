#pragma once

#include "fennkit/Seal.h"
#include "fennkit/ZipMember.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// How a release's bundle is put together from the copy already installed and
// the members of the release's archive: each file of the new seal whose
// SHA-256 the installed copy's seal lists comes from there, every other one
// from its member. Takes only an archive that holds exactly the sealed bundle:
// one bundle folder, each sealed item a member of the same kind and mode,
// nothing else; anything else throws ZipLayoutError.
class DeltaPlan {
public:
    // A place in the archive, [first, end).
    struct Span {
        std::uint64_t first = 0;
        std::uint64_t end = 0;
        bool operator==(const Span&) const = default;
    };
    // Members this close are fetched with what lies between them, in one request.
    static constexpr std::uint64_t mergeGap = 64 * 1024;

    // The bundle folder's name ("Orvane.app"), when every member lies in that one folder.
    static std::string bundleFolder(const std::vector<ZipMember>& members);
    // The member that holds the item at the bundle-relative path ("." for the bundle folder).
    static const ZipMember* find(const std::vector<ZipMember>& members, std::string_view folder, std::string_view path);

    DeltaPlan(const Seal& seal, const std::vector<ZipMember>& members, const Seal& installed);

    const std::string& folder() const { return m_folder; }
    // The member of a sealed item, or of one of the seal's own two files.
    const ZipMember& memberOf(const std::string& path) const { return *m_members.at(path); }
    // The installed file with the same contents, or nothing.
    const std::string* installedFor(const std::string& path) const;
    // The members to fetch, in their order in the archive.
    const std::vector<const ZipMember*>& fetched() const { return m_fetched; }
    // Their places, neighbours merged.
    std::vector<Span> spans(std::uint64_t gap = mergeGap) const;
    static std::uint64_t bytes(const std::vector<Span>& spans);

private:
    std::string m_folder;
    std::unordered_map<std::string, const ZipMember*> m_members;  // by sealed path
    std::unordered_map<std::string, std::string> m_fromInstalled; // sealed path -> installed path
    std::vector<const ZipMember*> m_fetched;
};
