#pragma once

#include "catalogue/Varn.h"

// The build-time settings, turned into the values the rest of the program takes.
namespace BuildSettings {

FamilyBundleIDs familyBundleIDs();
QList<Varn> catalogue();

} // namespace BuildSettings
