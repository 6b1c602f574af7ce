#pragma once

#include <string_view>

// The two Unicode character properties FennKit needs, from ICU rather than a
// hand-made table.
class Unicode {
public:
    // White space and line breaks: categories Zs, Zl, Zp, tab to carriage return, NEL.
    static bool isWhiteSpaceOrNewline(char32_t c);
    // Any character with a Unicode numeric type (decimal, digit or numeric).
    static bool isNumeric(char32_t c);
    // The UTF-8 text without white space and line breaks at either end.
    static std::string_view trimmed(std::string_view text);
    // The longest leading run of numeric characters, as UTF-8 bytes.
    static std::string_view leadingNumericRun(std::string_view text);
};
