#pragma once

#include "MakerSite.h"

// The world's maker's site (the test-world library's MakerSite) on a loopback
// port of its own, with the release tool, the TEST-ONLY key and the sample
// apps' quit-later program of this build.
class UpdateSite : public MakerSite {
public:
    UpdateSite(const QString& root, const QString& staging);

    // The TEST-ONLY key whose public half this build trusts.
    static QString primaryKey();
};
