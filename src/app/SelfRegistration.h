#pragma once

#include <QFuture>
#include <QString>

#include <optional>

class AppRegistry;

// A copy of this program put in place by hand (where the "Couldn't move"
// alert sends the user) is known to the desktop only once it is registered:
// until then update links go nowhere, or to another copy.
namespace SelfRegistration {

// Registers the bundle, URL scheme included, unless the registry names it
// already; on a worker, since the registry writes files and may start a
// tool. True when it registered. Nothing to do without a bundle. The
// registry must outlive the future.
QFuture<bool> ensure(const AppRegistry& registry, const std::optional<QString>& bundle);

} // namespace SelfRegistration
