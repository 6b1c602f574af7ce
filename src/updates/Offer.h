#pragma once

#include "fennkit/Release.h"

#include <optional>

// What the update list offers one app of the family: the action its card
// shows, and the release an update of it installs.
struct Offer {
    enum class Action {
        Open,             // installed, nothing newer
        Update,           // installed, a newer release listed
        Install,          // not installed, a release listed
        Get,              // not installed, nothing listed: the maker's page
        NeedsNewerSystem, // not installed, and the app asks for a newer system
    };
    Action action = Action::Open;
    std::optional<Release> release; // for Update and Install
};
