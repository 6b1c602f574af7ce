#pragma once

#include "catalogue/Varn.h"
#include "platform/Places.h"

#include <QByteArray>

struct Site;

// The build-time settings, turned into the values the rest of the program takes.
namespace BuildSettings {

FamilyBundleIDs familyBundleIDs();
QList<Varn> catalogue();
// The user's places; development builds let the demo and the end-to-end tests
// point the system Applications folder elsewhere.
Places places();
// The maker's site: its address, the trusted keys, and in test builds the
// extra certificate authority. Development builds take the address from
// VARNFENN_SITE when it is set, so that the demo and each test serve their own.
Site site();
// Where crash reports go; development builds take VARNFENN_CRASH_DSN instead
// when it is set.
QByteArray crashReportDSN();
// The system's major version as releases name it ("minMacOS"); development
// builds take VARNFENN_SYSTEM_VERSION instead, for the demo and the tests.
int systemMajor();

} // namespace BuildSettings
