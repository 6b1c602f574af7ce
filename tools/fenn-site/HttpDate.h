#pragma once

#include <ctime>
#include <optional>
#include <string>

// The one date form HTTP asks servers to send (IMF-fixdate), written and read
// without the C locale's help so the output never depends on the environment.
namespace HttpDate {

// "Sun, 06 Nov 1994 08:49:37 GMT"
std::string format(std::time_t t);

// The inverse of format(); nothing for any other text.
std::optional<std::time_t> parse(const std::string& text);

} // namespace HttpDate
