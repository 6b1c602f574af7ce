#pragma once

#include "platform/Places.h"

#include <QString>

// The folders of a user's machine laid out inside one folder, as the test
// worlds keep them, away from the real home.
namespace MachineFolders {

// The places under root: home/ (with its .local/share and .cache),
// Applications/ as the system one, tmp/; the home, Applications and
// temporary folders are made.
Places places(const QString& root);

// Makes the folder, entered by this user alone: the runtime folder must be
// (Qt refuses one others may enter, and the install locks live there).
bool makePrivate(const QString& folder);

} // namespace MachineFolders
