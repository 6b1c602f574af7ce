#pragma once

#include "catalogue/Project.h"

#include <QList>
#include <QString>

// Reads the small index files that the sibling apps leave in their projects
// folders. A file that can't be read or decoded is skipped without a word.
namespace Projects {

// Nights: "*.meta.json" files (Orvane and Kestrum). Newest first.
QList<Project> nights(const QString& folder);
// Episodes: "*.lunavo" files and "<id>.jpg" thumbnails (Lunavo). Newest first,
// one per opening URL.
QList<Project> episodes(const QString& folder);

// Seconds as "h:mm:ss", fraction dropped.
QString clock(double seconds);
// A whole number without decimals, anything else with one decimal.
QString trim(double number);

// The drive an absolute path lies on, when it lies on a removable one:
// "/Volumes/<name>", "/media/<user>/<name>" or "/run/media/<user>/<name>".
QString driveName(const QString& path);

// The sort key of an episode whose date can't be read: year 1, after all others.
inline constexpr double distantPast = -62135596800.0;

} // namespace Projects
