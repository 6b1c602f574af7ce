#pragma once

#include "DemoApp.h"

// Writes a bundle of the sample app for one app of the family:
// Contents/Info.plist (identity, scheme, accent colour), the sample-app
// program as Contents/MacOS/<executable>, its icon and some stand-in media
// under Contents/Resources.
namespace SampleBundle {

// <folder>/<Name>.app; empty when it could not be written.
QString write(const QString& folder, const DemoApp& app);

} // namespace SampleBundle
