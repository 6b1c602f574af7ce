#pragma once

#include <QString>

// Opens the bundle a second after this process has quit, then asks the
// application to quit: the end of a self-update.
namespace Relaunch {

void afterQuit(const QString& bundle);

} // namespace Relaunch
