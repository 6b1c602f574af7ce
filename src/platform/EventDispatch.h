#pragma once

#include <QProcessEnvironment>

// How this process's threads wait for events. GLib's loop, Qt's default here,
// writes to a thread's wake-up descriptor for every event posted to it; Qt's
// own wakes a thread once for all the events posted while it runs. A download
// passes a few events between Qt's network thread and ours for every piece it
// reads, and waking a thread is costly: measured over loopback, GLib's loop
// kept a 1 GiB download to ~0.8x curl's speed. Nothing here needs GLib's loop
// (no GTK dialogs), so every thread takes Qt's own.
namespace EventDispatch {

// Before the application object exists: threads made later read the same choice.
// A choice the user made in the environment stands.
void preferQts();

// The environment for programs we start: the choice was ours, not theirs.
QProcessEnvironment forStartedPrograms();

} // namespace EventDispatch
