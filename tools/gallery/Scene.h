#pragma once

#include "Rig.h"

#include "catalogue/Fenn.h"
#include "ui/AppCard.h"

#include <memory>
#include <optional>

// One machine for one card state: apps installed in a temporary folder, a
// real updater that fetched the list from the local site, and optionally a
// job on the updater's board.
class Scene {
public:
    // systemMajor: the system the updater is told; it decides what a card offers.
    explicit Scene(UpdateSite& site, int systemMajor = 26);

    static FamilyBundleIDs familyIDs();
    static QList<Varn> catalogue() { return Varn::all(familyIDs()); }

    // Installs the app in the given version (none: a bundle without one).
    void install(const QString& id, const std::optional<QString>& version);
    // Fetches the list the site publishes now.
    bool check();
    void job(const QString& id, const Job& job);

    AppCard* card(const Varn& varn, int number);

    Rig rig;
    std::unique_ptr<Updater> updater;
    Fenn fenn;
};
