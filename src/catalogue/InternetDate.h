#pragma once

#include <QString>

#include <optional>

// An internet date-time: "2025-03-01T18:30:00Z" or "…+02:00", whole seconds
// only. Seconds since 1970-01-01 00:00 UTC, or nothing when it doesn't parse.
namespace InternetDate {

std::optional<double> parse(const QString& text);

} // namespace InternetDate
