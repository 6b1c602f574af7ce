#pragma once

#include <QLoggingCategory>

// The installs' own record: each end, and the platform's words behind a
// failure, which the user's sentence leaves out.
Q_DECLARE_LOGGING_CATEGORY(installLog)
