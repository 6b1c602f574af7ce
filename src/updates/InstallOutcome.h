#pragma once

#include "updates/Outcome.h"

#include <QString>

#include <variant>

// What one install did, returned to whoever asked for it: the updater turns
// it into the app's job, the check run into its last line.

// The release is in place.
struct AppInstalled {
    QString where;   // the bundle's path
    QString version; // the release's version
};

// An earlier copy from the Trash is back in place; the one it replaced is in the Trash.
struct AppReverted {
    QString where;   // the bundle's path
    QString version; // the earlier copy's version
};

// Nothing was downloaded or changed, and why.
struct NothingToDo {
    enum class Why {
        UpToDate,         // installed, and the list offers nothing newer
        NotOffered,       // the list has no release for the app
        NeedsNewerSystem, // the release asks for a newer system
        AlreadyRunning,   // an install of the app is under way
    };
    Why why;
};

// The install stopped; nothing of the user's was changed.
struct InstallFailed {
    QString sentence; // what the user reads
    QString reason;   // the platform's own words, for the log; may be empty
};

using InstallOutcome = std::variant<AppInstalled, NothingToDo, InstallFailed, Abandoned, AppReverted>;
