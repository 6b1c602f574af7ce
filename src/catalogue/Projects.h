#pragma once

#include "catalogue/Project.h"

#include <QList>
#include <QString>

#include <optional>

class ProjectFile;
struct FileStamp;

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
// The first moment after the years a date line can show (10000-01-01).
inline constexpr double distantFuture = 253402300800.0;
// Whether a moment (seconds since 1970) is one the window can show: finite,
// from year 1 to year 9999. Others are treated like a date that can't be read.
bool displayable(double seconds);

// The pieces the scans are made of, one file at a time, for a cache that
// repeats them only for the files that changed.

// An episode file as written; what depends on other files (whether its
// folder can be reached, its thumbnail) is added by locate() and the caller.
struct EpisodeFile {
    Project project;
    QString folder;

    bool operator==(const EpisodeFile&) const = default;
};

// One night file, or nothing when it is left out. `stamp` as in ProjectFile::read.
std::optional<Project> night(ProjectFile& reader, const QString& path, std::optional<FileStamp>* stamp = nullptr);
std::optional<EpisodeFile> episodeFile(ProjectFile& reader, const QString& path,
                                       std::optional<FileStamp>* stamp = nullptr);
// The episode's detail and missing flag, from whether its folder exists now.
void locate(Project& episode, const QString& folder);
// The same, with whether the folder exists known already.
void locate(Project& episode, const QString& folder, bool exists);
// Where an episode's thumbnail is; empty for an id that isn't a plain file name.
QString thumbPath(const QString& episodesFolder, const QString& id);
// Newest first, equal dates in their listing order.
void newestFirst(QList<Project>& projects);
// Of several episodes with the same opening URL, the first (newest) one.
QList<Project> onePerLink(const QList<Project>& sorted);

} // namespace Projects
