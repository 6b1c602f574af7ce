/*
 * Writes and reads HTTP dates in UTC with fixed English names. parse() reads loosely with sscanf,
 * then leans on format() to accept nothing but the exact text it would write.
 */
#include "HttpDate.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace {

// Sunday comes first because tm_wday counts from 0 for Sunday.
constexpr std::array<const char*, 7> days = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

} // namespace

namespace HttpDate {

std::string format(std::time_t t)
{
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d GMT", days.at(tm.tm_wday), tm.tm_mday,
                  months.at(tm.tm_mon), tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

std::optional<std::time_t> parse(const std::string& text)
{
    char day[4] = {};
    char month[4] = {};
    std::tm tm{};
    int consumed = 0;
    // %n is not counted among the 7 fields. `consumed` stays 0 unless " GMT" matched, and it falls
    // short of the size when text follows.
    if (std::sscanf(text.c_str(), "%3s, %2d %3s %4d %2d:%2d:%2d GMT%n", day, &tm.tm_mday, month, &tm.tm_year,
                    &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &consumed)
            != 7
        || consumed != static_cast<int>(text.size()))
        return std::nullopt;
    int m = 0;
    while (m < 12 && std::strcmp(months.at(m), month) != 0)
        ++m;
    if (m == 12)
        return std::nullopt;
    tm.tm_mon = m;
    tm.tm_year -= 1900;
    // timegm ignores the weekday, so "Mon, 06 Nov 1994" gets this far and fails below, where
    // format() writes "Sun".
    const std::time_t t = timegm(&tm);
    // Reject dates that only parse by normalisation (31 Feb and the like).
    if (t == -1 || format(t) != text)
        return std::nullopt;
    return t;
}

} // namespace HttpDate
