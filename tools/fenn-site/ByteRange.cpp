/*
 * Resolves the text of a Range header against a file size. parse separates two kinds of failure: a
 * header that is malformed or of an unsupported form is ignored and gives Whole, while a
 * well-formed range that covers no byte of the file gives Unsatisfiable. contentRange then writes
 * the matching Content-Range value.
 */
#include "ByteRange.h"

#include <cctype>
#include <optional>
#include <string_view>

namespace {

// Decimal digits only; more than 18 would not fit any file this site serves.
std::optional<std::uint64_t> number(std::string_view s)
{
    if (s.empty() || s.size() > 18)
        return std::nullopt;
    // Eighteen digits stay below 10^18, so the sum cannot overflow 64 bits.
    std::uint64_t n = 0;
    for (const char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return n;
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

} // namespace

ByteRange ByteRange::parse(const std::string& header, std::uint64_t size)
{
    ByteRange whole;
    std::string_view spec = trimmed(header);
    constexpr std::string_view unit = "bytes=";
    if (spec.size() < unit.size())
        return whole;
    // The unit matches in any letter case, so "Bytes=0-9" works too.
    for (std::size_t i = 0; i < unit.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(spec[i])) != unit[i])
            return whole;
    spec = trimmed(spec.substr(unit.size()));
    if (spec.find(',') != std::string_view::npos)
        return whole;
    const auto dash = spec.find('-');
    if (dash == std::string_view::npos)
        return whole;
    const std::string_view from = trimmed(spec.substr(0, dash));
    const std::string_view to = trimmed(spec.substr(dash + 1));

    ByteRange r;
    // From here on, returning r early means 416 and returning whole means 200; r becomes a Part
    // once an overlap with the file is certain.
    r.kind = Kind::Unsatisfiable;
    if (from.empty()) { // "-N": the last N bytes
        const auto suffix = number(to);
        if (!suffix)
            return whole;
        if (*suffix == 0 || size == 0)
            return r;
        r.kind = Kind::Part;
        // With size 100, "-30" gives 70-99, and "-500" gives the whole file as 0-99.
        r.first = *suffix >= size ? 0 : size - *suffix;
        r.last = size - 1;
        return r;
    }
    const auto first = number(from);
    if (!first)
        return whole;
    // An open end such as "10-" starts at the maximum and is cut to the file's last byte below.
    std::uint64_t last = UINT64_MAX;
    if (!to.empty()) {
        const auto given = number(to);
        if (!given || *given < *first)
            return whole; // not a valid range: ignored, as the protocol says
        last = *given;
    }
    // This also catches an empty file, whatever the start, so size - 1 below cannot wrap around.
    if (*first >= size)
        return r;
    r.kind = Kind::Part;
    r.first = *first;
    // With size 100, "90-200" is cut to 90-99.
    r.last = last < size - 1 ? last : size - 1;
    return r;
}

std::string ByteRange::contentRange(std::uint64_t size) const
{
    if (kind == Kind::Part)
        return "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(size);
    return "bytes */" + std::to_string(size);
}
