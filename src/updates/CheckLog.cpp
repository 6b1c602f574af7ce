#include "updates/CheckLog.h"

// Failures by default.
Q_LOGGING_CATEGORY(checkLog, "varnfenn.check", QtWarningMsg)
