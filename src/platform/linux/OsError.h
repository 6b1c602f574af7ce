#pragma once

#include "platform/Result.h"

// The OS's own words for an errno value, in a form the user can be shown.
namespace OsError {

// strerror's text for the error; thread-safe.
QString text(int error);

// "<what>: <strerror text>"
PlatformError make(const QString& what, int error);

} // namespace OsError
