#pragma once

#include <QString>

#include <optional>

// Opens the bundle a second after this process has quit, then asks the
// application to quit: the end of a self-update.
namespace Relaunch {

void afterQuit(const QString& bundle);

// The name of the bundle's executable from its Info.plist, when it is a plain
// name (no folder, not "." or "..") of an executable file right in
// Contents/MacOS; otherwise nothing, and nothing is started.
std::optional<QString> executableOf(const QString& bundle);

} // namespace Relaunch
