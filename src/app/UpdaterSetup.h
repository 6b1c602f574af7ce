#pragma once

#include "updates/Updater.h"

#include <QString>

#include <memory>

class QSettings;

// The updater as this build makes it: the maker's site and keys from the
// build settings, this program's own bundle, the OS facilities.
namespace UpdaterSetup {

// The setup for the platform objects (which must outlive the updater) and the
// preferences that keep "manifestIssued".
Updater::Setup make(const Platform& platform, QSettings* preferences);

// The bundle that holds the executable: nothing for a binary outside a bundle.
OwnApp ownApp(const QString& executablePath);

// The user's preferences store of this program.
std::unique_ptr<QSettings> preferences();

} // namespace UpdaterSetup
