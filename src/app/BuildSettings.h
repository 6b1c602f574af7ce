#pragma once

#include "catalogue/Varn.h"
#include "platform/Places.h"

// The build-time settings, turned into the values the rest of the program takes.
namespace BuildSettings {

FamilyBundleIDs familyBundleIDs();
QList<Varn> catalogue();
// The user's places; development builds let the demo and the end-to-end tests
// point the system Applications folder elsewhere.
Places places();

} // namespace BuildSettings
