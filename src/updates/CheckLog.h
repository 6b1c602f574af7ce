#pragma once

#include <QLoggingCategory>

// The update checks' own record: a failed check with the platform's words
// behind the sentence that the user reads.
Q_DECLARE_LOGGING_CATEGORY(checkLog)
