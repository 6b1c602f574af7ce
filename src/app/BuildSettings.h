#pragma once

#include "catalogue/Varn.h"
#include "platform/Places.h"

struct Site;

// The build-time settings, turned into the values the rest of the program takes.
namespace BuildSettings {

FamilyBundleIDs familyBundleIDs();
QList<Varn> catalogue();
// The user's places; development builds let the demo and the end-to-end tests
// point the system Applications folder elsewhere.
Places places();
// The maker's site: its address, the trusted keys, and in test builds the
// extra certificate authority.
Site site();
// The system's major version as releases name it ("minMacOS"); development
// builds take VARNFENN_SYSTEM_VERSION instead, for the demo and the tests.
int systemMajor();

} // namespace BuildSettings
