#pragma once

#include "catalogue/Varn.h"

// The family's bundle identifiers as the catalogue tests install them: a
// current and a legacy identifier for each app.
namespace TestFamily {

inline const FamilyBundleIDs ids{{QStringLiteral("com.test.Orvane"), QStringLiteral("com.legacy.Orvane")},
                                 {QStringLiteral("com.test.Kestrum"), QStringLiteral("com.legacy.Kestrum")},
                                 {QStringLiteral("com.test.Lunavo"), QStringLiteral("com.legacy.Lunavo")}};

} // namespace TestFamily
