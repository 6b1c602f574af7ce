#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Opens the bundle a second after this process has quit, then asks the
// application to quit: the end of a self-update.
namespace Relaunch {

void afterQuit(const QString& bundle);

// The name of the bundle's executable from its Info.plist, when it is a plain
// name (no folder, not "." or "..") of an executable file right in
// Contents/MacOS; otherwise nothing, and nothing is started.
std::optional<QString> executableOf(const QString& bundle);

// The arguments of /bin/sh that start the bundle's executable a second from
// now, or once the process `pid` has ended when it takes longer: a new copy
// that started beside a still running one would only hand itself over to it
// and end. Waits for that end 30 seconds at the most.
QStringList shellArguments(const QString& bundle, const QString& executable, qint64 pid);

} // namespace Relaunch
