#pragma once

#include "SampleApp.h"

// Writes a sample app's bundle: Contents/Info.plist, the quit-later program as
// Contents/MacOS/<executable>, and its quit delay under Contents/Resources.
namespace SampleBundle {

// <folder>/<Name>.app; empty when it could not be written.
QString make(const QString& folder, const SampleApp& app);

} // namespace SampleBundle
