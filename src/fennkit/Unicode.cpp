/*
 * Classifies characters through ICU and cuts runs of them off the ends of UTF-8 text. The two run
 * finders decode one character at a time and move a byte offset, so cuts fall between whole
 * characters. The returned views point into the caller's text, which must outlive them.
 */
#include "fennkit/Unicode.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace {

// Byte offsets of the runs of characters that pass a test at either end of
// UTF-8 text; a malformed sequence ends a run.
template <typename Test>
std::int32_t leadingRunEnd(std::string_view text, Test test)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t end = 0;
    while (end < length) {
        // U8_NEXT moves its offset even past a character that fails, so a copy is advanced and
        // taken over only once the test passes.
        std::int32_t next = end;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        if (c < 0 || !test(static_cast<char32_t>(c)))
            break;
        end = next;
    }
    return end;
}

// Never before `begin`.
template <typename Test>
std::int32_t trailingRunStart(std::string_view text, std::int32_t begin, Test test)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::int32_t start = static_cast<std::int32_t>(text.size());
    while (start > begin) {
        std::int32_t previous = start;
        UChar32 c;
        U8_PREV(bytes, begin, previous, c);
        if (c < 0 || !test(static_cast<char32_t>(c)))
            break;
        start = previous;
    }
    return start;
}

} // namespace

bool Unicode::isWhiteSpaceOrNewline(char32_t c)
{
    // These are control characters by category, so the separator test below would miss them.
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85)
        return true;
    const auto type = u_charType(static_cast<UChar32>(c));
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

bool Unicode::isNumeric(char32_t c)
{
    // Wider than the decimal digits: "½" and "²" count as well.
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

std::string_view Unicode::trimmed(std::string_view text)
{
    const std::int32_t begin = leadingRunEnd(text, isWhiteSpaceOrNewline);
    // The first run's end limits the second search. For two blanks both are 2 and the result is
    // empty; without the limit the end would go back to 0, before the beginning.
    const std::int32_t end = trailingRunStart(text, begin, isWhiteSpaceOrNewline);
    return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

std::string_view Unicode::leadingNumericRun(std::string_view text)
{
    return text.substr(0, static_cast<std::size_t>(leadingRunEnd(text, isNumeric)));
}
