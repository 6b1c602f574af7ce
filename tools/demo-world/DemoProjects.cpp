/*
 * Turns two fixed tables into project files whose dates are counted back from the given time, so
 * the projects look equally recent whenever the demo is made. write() makes the two project
 * folders, then fills them one after the other. Each project gets its own thumbnail, drawn from a
 * running seed and the apps' accent colours, and the first failure stops the work, leaving earlier
 * files in place.
 */
#include "DemoProjects.h"

#include "Thumbnails.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <array>

namespace DemoProjects {

namespace {

struct Night {
    const char* id;
    const char* name;
    // The three figures go into the file's "stats" object.
    int cameras;
    double durationSec;
    double bpm;
    // Age in hours before the given time: 26 becomes 26 * 3600 = 93600 seconds back.
    qint64 hoursAgo;
};

struct Episode {
    const char* id;
    const char* name;
    const char* folder; // under the home unless absolute
    qint64 hoursAgo;
};

// One name long enough to need more than a line on a card.
constexpr std::array nights{
    Night{"harbour-lights", "Harbour Lights", 3, 5412, 124, 2},
    Night{"rooftop-sunrise", "Rooftop Sunrise", 2, 3720.5, 118, 26},
    Night{"tram-depot-farewell",
          "Closing Night at the Old Tram Depot \u2014 the Four-Hour Farewell Set with Every Resident and Guest", 5,
          14400, 128, 74},
    Night{"basement-jam", "Basement Jam", 1, 1830, 136.5, 150},
    Night{"festival-main-stage", "Festival Main Stage", 4, 4500, 126, 290},
};

// The last one lives on a drive that is not connected: nothing is mounted
// under /Volumes on Linux.
constexpr std::array episodes{
    Episode{"pilot", "Pilot: Why We Record", "Shows/Pilot", 5},
    Episode{"tape-hiss", "Episode 2: Tape Hiss and Other Friends", "Shows/Episode 2", 50},
    Episode{"night-bus", "Episode 3: The Night Bus Interviews", "Shows/Episode 3", 120},
    Episode{"field-interviews", "Field Interviews", "/Volumes/Field Recorder/Interviews", 200},
};

// The file appears under its name only at commit(), so a short or failed write leaves no half
// project behind.
bool save(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

bool writeNights(const QString& folder, const QDateTime& now, const Lights& lights)
{
    // Nights count up from 1 and episodes from 100, so no two projects share a seed; a project's
    // seed follows from its place in the table, and moving a row changes it.
    quint32 seed = 1;
    for (const Night& night : nights) {
        const QByteArray thumb = Thumbnails::jpeg(Thumbnails::night(seed++, lights.orvane, lights.kestrum));
        const QJsonObject stats{{QStringLiteral("cameras"), night.cameras},
                                {QStringLiteral("durationSec"), night.durationSec},
                                {QStringLiteral("bpm"), night.bpm}};
        // The names are read as UTF-8 because one of them holds a dash outside ASCII. The date is
        // a number here, milliseconds since the epoch, unlike the text date of an episode.
        const QJsonObject file{
            {QStringLiteral("id"), QString::fromUtf8(night.id)},
            {QStringLiteral("name"), QString::fromUtf8(night.name)},
            {QStringLiteral("modified"), now.addSecs(-night.hoursAgo * 3600).toMSecsSinceEpoch()},
            {QStringLiteral("stats"), stats},
            {QStringLiteral("thumb"), QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(thumb.toBase64())}};
        // The empty thumbnail is tested first, so a picture that failed never reaches a file.
        if (thumb.isEmpty()
            || !save(folder + QLatin1Char('/') + QString::fromUtf8(night.id) + QStringLiteral(".meta.json"),
                     QJsonDocument(file).toJson()))
            return false;
    }
    return true;
}

bool writeEpisodes(const QString& folder, const QString& home, const QDateTime& now, const Lights& lights)
{
    quint32 seed = 100;
    for (const Episode& episode : episodes) {
        const QString place = QString::fromUtf8(episode.folder);
        // A leading slash marks a folder that is used as it stands and not created: "Shows/Pilot"
        // is made under the home, while "/Volumes/Field Recorder/Interviews" is only written into
        // the project.
        const bool onThisMachine = !place.startsWith(QLatin1Char('/'));
        const QString episodeFolder = onThisMachine ? home + QLatin1Char('/') + place : place;
        if (onThisMachine && !QDir().mkpath(episodeFolder))
            return false;
        // The time is turned to UTC before it is printed, so the text ends in Z and doesn't depend
        // on the machine's time zone.
        const QJsonObject file{
            {QStringLiteral("id"), QString::fromUtf8(episode.id)},
            {QStringLiteral("name"), QString::fromUtf8(episode.name)},
            {QStringLiteral("folder"), episodeFolder},
            {QStringLiteral("modified"), now.addSecs(-episode.hoursAgo * 3600).toUTC().toString(Qt::ISODate)}};
        const QString base = folder + QLatin1Char('/') + QString::fromUtf8(episode.id);
        const QByteArray thumb = Thumbnails::jpeg(Thumbnails::episode(seed++, lights.lunavo));
        // The picture is saved before the project file, so a project file is never written without
        // its thumbnail beside it.
        if (thumb.isEmpty() || !save(base + QStringLiteral(".jpg"), thumb)
            || !save(base + QStringLiteral(".lunavo"), QJsonDocument(file).toJson()))
            return false;
    }
    return true;
}

} // namespace

bool write(const QString& home, const QString& dataHome, const QDateTime& now, const Lights& lights)
{
    const QString nightsFolder = dataHome + QStringLiteral("/Orvane/Projects");
    const QString episodesFolder = dataHome + QStringLiteral("/Lunavo/Projects");
    // The chain stops at the first false, so no project is written before both folders exist.
    return QDir().mkpath(nightsFolder) && QDir().mkpath(episodesFolder) && writeNights(nightsFolder, now, lights)
        && writeEpisodes(episodesFolder, home, now, lights);
}

} // namespace DemoProjects
