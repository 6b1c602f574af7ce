#pragma once

#include "app/LaunchOptions.h"

#include <QStringList>

// The run with a window: the ordinary run and the snapshot run. A later
// ordinary launch hands its links to the window that is already open and ends.
namespace WindowRun {

int run(int& argc, char** argv, const LaunchOptions& options);

// The links among the arguments: anything after the program that is not an
// option and reads as a URL with a scheme.
QStringList links(const QStringList& arguments);

} // namespace WindowRun
