#pragma once

#include <QString>

struct Places;

// Where a newly installed app goes.
namespace Applications {

// The system Applications folder when the user may write there and no other
// user may, else the one in the home folder (created when missing), with the
// bundle's name appended.
QString home(const Places& places, const QString& bundleName);

} // namespace Applications
