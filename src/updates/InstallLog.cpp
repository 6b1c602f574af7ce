#include "updates/InstallLog.h"

// Failures by default; each step and each install's end with QT_LOGGING_RULES="varnfenn.install.info=true".
Q_LOGGING_CATEGORY(installLog, "varnfenn.install", QtWarningMsg)
