#pragma once

#include <QProcessEnvironment>
#include <QString>

// A user's home inside a scratch folder: HOME and the XDG folders point into
// it, so nothing a benchmark runs reaches the real home.
namespace BenchHome {

// For this process; before the application object, which reads them.
void enter(const QString& home);
// For a program the benchmark starts: the system environment, so pointed.
QProcessEnvironment environment(const QString& home);

} // namespace BenchHome
