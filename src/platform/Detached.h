#pragma once

#include <QString>
#include <QStringList>

// Programs started to outlive this one: an app opened, this program started
// again. None of them gets this process's input or output: a pipe the caller
// reads ends with this process, and the next line the program wrote to it
// would end the program (SIGPIPE). Each gets this process's environment
// without the choices it made for itself (EventDispatch).
namespace Detached {

// Whether the program was started.
bool start(const QString& program, const QStringList& arguments, const QString& workingFolder = {});

// Starts the program a second from now, or once the process `pid` has ended
// when that takes longer (a new copy that met the old one still running would
// only hand itself over to it and end); waits 30 seconds at the most. Whether
// the wait was started.
bool startAfter(qint64 pid, const QString& program);

} // namespace Detached
