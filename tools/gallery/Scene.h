#pragma once

#include "catalogue/Fenn.h"
#include "platform/Places.h"
#include "platform/SystemPlatform.h"
#include "ui/AppCard.h"
#include "updates/Updater.h"

#include <QSettings>
#include <QTemporaryDir>

#include <memory>
#include <optional>

class MakerSite;

// One machine for one card state: this machine's platform over folders in a
// temporary folder, apps installed there, a real updater that fetched the
// list from the gallery's local site, and optionally a job on the updater's board.
class Scene {
public:
    // systemMajor: the system the updater is told; it decides what a card offers.
    explicit Scene(const MakerSite& site, int systemMajor = 26);

    static FamilyBundleIDs familyIDs();
    static QList<Varn> catalogue() { return Varn::all(familyIDs()); }
    // The public keys the gallery's site signs for.
    static std::vector<std::string> trustedKeys();

    // Installs the app in the given version (none: a bundle without one).
    void install(const QString& id, const std::optional<QString>& version);
    // Fetches the list the site publishes now.
    bool check();
    void job(const QString& id, const Job& job);

    AppCard* card(const Varn& varn, int number);

    QTemporaryDir dir;
    Places places;
    SystemPlatform platform;
    QSettings preferences;
    std::unique_ptr<Updater> updater;
    Fenn fenn;
};
