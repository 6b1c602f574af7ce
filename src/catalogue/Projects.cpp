/*
 * Turns index files into Project values and shapes the lists made of them. night() and
 * episodeFile() each read one file through a ProjectFile and give nothing when it can't be read or
 * a required field is absent. An episode is only half done at that point: locate() adds its detail
 * and missing flag, and thumbPath() tells the caller where its picture is. newestFirst() has to
 * run before onePerLink(), which keeps the first project it meets for a URL. The folder-wide
 * nights() and episodes() hand the work to a ProjectCache that lives for one call.
 */
#include "catalogue/Projects.h"

#include "catalogue/InternetDate.h"
#include "catalogue/ProjectCache.h"
#include "catalogue/ProjectFile.h"
#include "catalogue/Thumbnail.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace Projects {

namespace {

// Letters, marks, digits, underscore and hyphen: nothing that could change how
// "orvane://open?project=<id>" splits into its parts.
bool isNightID(const QString& id)
{
    // \A and \z tie the match to the whole id; $ would also let a trailing line break through. The
    // + turns away an empty id.
    static const QRegularExpression pattern(QStringLiteral(R"(\A[\p{L}\p{M}\p{Nd}_-]+\z)"));
    return pattern.match(id).hasMatch();
}

bool inDetailRange(double value)
{
    // NaN fails both comparisons, so it is left out like infinity. The bound also keeps clock()'s
    // conversion to an integer in range.
    return value >= 0 && value <= 1'000'000'000;
}

// Each part is left out on its own when absent, or when a duration or tempo is out of range: 3
// cameras, 3725.9 seconds and 127.5 give "3 cameras · 1:02:05 · 127.5 BPM". A value of the wrong
// type throws instead, and night() then drops the whole file.
QString nightDetail(const std::optional<ProjectFile::Object>& stats)
{
    if (!stats)
        return {};
    QStringList parts;
    if (const auto cameras = ProjectFile::integer(*stats, "cameras"))
        parts.append(QString::number(*cameras) + QStringLiteral(" cameras"));
    if (const auto duration = ProjectFile::number(*stats, "durationSec"); duration && inDetailRange(*duration))
        parts.append(clock(*duration));
    if (const auto bpm = ProjectFile::number(*stats, "bpm"); bpm && inDetailRange(*bpm))
        parts.append(trim(*bpm) + QStringLiteral(" BPM"));
    return parts.join(QStringLiteral(" \u00B7 "));
}

// The id goes into the URL unescaped, so it must have passed isNightID() first.
QList<ProjectLink> nightLinks(const QString& id)
{
    QList<ProjectLink> links;
    for (const char* app : {"orvane", "kestrum"}) {
        const QString varn = QString::fromLatin1(app);
        links.append({varn, QUrl(varn + QStringLiteral("://open?project=") + id, QUrl::StrictMode)});
    }
    return links;
}

// The folder travels as one query value, escaped so that no character of the
// path can end the value or start another one.
std::optional<QUrl> episodeURL(const QString& folder)
{
    // Slashes stay as they are, everything else reserved is escaped: "/Volumes/A&B" becomes
    // "/Volumes/A%26B".
    const QByteArray value = QUrl::toPercentEncoding(folder, "/");
    QUrl url = QUrl::fromEncoded("lunavo://open?folder=" + value, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

} // namespace

std::optional<Project> night(ProjectFile& reader, const QString& path, std::optional<FileStamp>* stamp)
{
    const auto file = reader.read(path, stamp);
    if (!file)
        return std::nullopt;
    try {
        Project night;
        night.id = ProjectFile::text(ProjectFile::requiredString(*file, "id"));
        night.name = ProjectFile::text(ProjectFile::requiredString(*file, "name"));
        // In milliseconds, unlike Project's seconds: 1700000000000 is stored as 1700000000.
        const double modified = ProjectFile::requiredNumber(*file, "modified");
        const auto stats = ProjectFile::object(*file, "stats");
        // A view into the reader's document, valid until its next read, so it has to be decoded
        // before the reader moves on.
        const auto thumb = ProjectFile::string(*file, "thumb");
        if (!isNightID(night.id))
            return std::nullopt;
        night.detail = nightDetail(stats);
        if (thumb)
            night.thumb = Thumbnail::fromText(QByteArrayView(thumb->data(), qsizetype(thumb->size())));
        // A date the window can't show sorts and reads like one that isn't there.
        night.modified = displayable(modified / 1000.0) ? modified / 1000.0 : distantPast;
        night.links = nightLinks(night.id);
        return night;
    } catch (const ProjectFile::Unreadable&) {
        return std::nullopt;
    }
}

std::optional<EpisodeFile> episodeFile(ProjectFile& reader, const QString& path, std::optional<FileStamp>* stamp)
{
    const auto file = reader.read(path, stamp);
    if (!file)
        return std::nullopt;
    try {
        EpisodeFile read;
        Project& episode = read.project;
        episode.id = ProjectFile::text(ProjectFile::requiredString(*file, "id"));
        episode.name = ProjectFile::text(ProjectFile::requiredString(*file, "name"));
        read.folder = ProjectFile::text(ProjectFile::requiredString(*file, "folder"));
        const QString modified = ProjectFile::text(ProjectFile::requiredString(*file, "modified"));

        // Without a valid URL the episode is still returned, with no links; onePerLink() treats
        // all such episodes as one group.
        if (const auto url = episodeURL(read.folder))
            episode.links = {{QStringLiteral("lunavo"), *url}};
        episode.modified = InternetDate::parse(modified).value_or(distantPast);
        return read;
    } catch (const ProjectFile::Unreadable&) {
        return std::nullopt;
    }
}

void locate(Project& episode, const QString& folder)
{
    locate(episode, folder, QFileInfo::exists(folder));
}

void locate(Project& episode, const QString& folder, bool exists)
{
    const QString drive = driveName(folder);
    if (exists) {
        episode.detail = drive.isEmpty() ? QStringLiteral("On this Mac") : QStringLiteral("On ") + drive;
        episode.missing = false;
    } else {
        episode.detail = (drive.isEmpty() ? QStringLiteral("Its drive") : drive) + QStringLiteral(" isn't connected");
        episode.missing = true;
    }
}

// The thumbnail sits next to the episode files and is named by the id; an id
// that is not a plain file name never reaches outside that folder.
QString thumbPath(const QString& episodesFolder, const QString& id)
{
    if (id.isEmpty() || id.contains(QLatin1Char('/')) || id.contains(QChar(0)) || id == QStringLiteral(".."))
        return {};
    return episodesFolder + QLatin1Char('/') + id + QStringLiteral(".jpg");
}

void newestFirst(QList<Project>& projects)
{
    // The strict comparison makes equal dates count as equal, and the stable sort then leaves them
    // in listing order.
    std::stable_sort(projects.begin(), projects.end(),
                     [](const Project& a, const Project& b) { return a.modified > b.modified; });
}

// Several files for the same folder: only the newest survives.
QList<Project> onePerLink(const QList<Project>& sorted)
{
    QList<Project> kept;
    QSet<QUrl> seen;
    bool seenWithoutLinks = false;
    for (const Project& project : sorted) {
        if (project.links.isEmpty()) {
            // exchange returns the old flag: false for the first project without links, which is
            // kept, and true for later ones, which are skipped.
            if (std::exchange(seenWithoutLinks, true))
                continue;
        } else if (seen.contains(project.links.first().url)) {
            continue;
        } else {
            seen.insert(project.links.first().url);
        }
        kept.append(project);
    }
    return kept;
}

QList<Project> nights(const QString& folder)
{
    return ProjectCache(FolderWatch::Mode::off).nights(folder);
}

QList<Project> episodes(const QString& folder)
{
    return ProjectCache(FolderWatch::Mode::off).episodes(folder);
}

QString clock(double seconds)
{
    const qint64 s = qint64(std::trunc(seconds));
    const qint64 h = s / 3600;
    // Hours are neither padded nor capped: 36000 seconds read "10:00:00".
    return QString::asprintf("%lld:%02lld:%02lld", h, s / 60 - 60 * h, s % 60);
}

QString trim(double number)
{
    // The test is on the exact value, not the rounded one: 128 gives "128", but 127.96 gives
    // "128.0".
    QString text = QString::asprintf(number == std::round(number) ? "%.0f" : "%.1f", number);
    // -0, and what rounds to it from below, is written without its sign.
    if (text == QStringLiteral("-0") || text == QStringLiteral("-0.0"))
        text.remove(0, 1);
    return text;
}

bool displayable(double seconds)
{
    return std::isfinite(seconds) && seconds >= distantPast && seconds < distantFuture;
}

QString driveName(const QString& path)
{
    // Empty pieces are skipped, so a doubled slash can't shift the indexes below.
    // "/media/user/Tour/Set" has "Tour" at index 2; "/media/user" is too short and yields no
    // drive.
    const QStringList pieces = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (path.startsWith(QStringLiteral("/Volumes/")) && pieces.size() >= 2)
        return pieces[1];
    if (path.startsWith(QStringLiteral("/media/")) && pieces.size() >= 3)
        return pieces[2];
    if (path.startsWith(QStringLiteral("/run/media/")) && pieces.size() >= 4)
        return pieces[3];
    return {};
}

} // namespace Projects
