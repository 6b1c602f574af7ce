#pragma once

#include "SampleApp.h"

// A sample app's bundle, written by the test-world library's BundleMaker with
// the quit-later program as Contents/MacOS/<executable>.
namespace SampleBundle {

// <folder>/<Name>.app; empty when it could not be written.
QString make(const QString& folder, const SampleApp& app);

} // namespace SampleBundle
