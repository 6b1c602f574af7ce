#pragma once

#include "SampleApp.h"

// The releases the end-to-end tests publish and install, and the update
// list's stamp they sign it with.
namespace Samples {
inline const QString issued = QStringLiteral("2026-03-01T09:00:00Z");
inline const SampleApp orvane21{QStringLiteral("Orvane"), QStringLiteral("com.varnfenn.Orvane"), QStringLiteral("2.1"),
                                QStringLiteral("210")};
inline const SampleApp kestrum14{QStringLiteral("Kestrum"), QStringLiteral("com.varnfenn.Kestrum"),
                                 QStringLiteral("1.4"), QStringLiteral("140")};
inline const SampleApp kestrum20{QStringLiteral("Kestrum"), QStringLiteral("com.varnfenn.Kestrum"),
                                 QStringLiteral("2.0"), QStringLiteral("200")};
} // namespace Samples
