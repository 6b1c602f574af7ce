/*
 * Turns dotted version texts and whole build numbers into 64-bit integers through one shared pair
 * of checks: only ASCII digits, and a value that fits. Where a piece fails, components keeps its
 * place with a 0, while integer returns nothing.
 */
#include "fennkit/VersionText.h"

#include "fennkit/Unicode.h"

#include <algorithm>
#include <charconv>

namespace {

bool allAsciiDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::int64_t> decimal(std::string_view text)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses a text read only in part; a value beyond 64 bits comes back as an
    // error, not wrapped.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

std::vector<std::int64_t> VersionText::components(std::string_view version)
{
    std::vector<std::int64_t> values;
    std::size_t start = 0;
    // "1.10b2..3" gives 1, 10, 3. With no dot left, dot is the size, so start passes it and the
    // loop ends.
    while (start <= version.size()) {
        const std::size_t dot = std::min(version.find('.', start), version.size());
        const std::string_view piece = version.substr(start, dot - start);
        if (!piece.empty()) {
            const std::string_view run = Unicode::leadingNumericRun(piece);
            values.push_back(allAsciiDigits(run) ? decimal(run).value_or(0) : 0);
        }
        start = dot + 1;
    }
    return values;
}

std::optional<std::int64_t> VersionText::integer(std::string_view text)
{
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
        digits.remove_prefix(1);
    // An empty text stops here, which makes text.front() below valid; so does "+-5", whose rest is
    // not all digits.
    if (!allAsciiDigits(digits))
        return std::nullopt;
    // from_chars takes a '-' but not a '+', so a plus sign is dropped before reading.
    return decimal(text.front() == '-' ? text : digits);
}
