#pragma once

#include "catalogue/FileStamp.h"
#include "catalogue/FolderWatch.h"
#include "catalogue/Project.h"
#include "catalogue/Projects.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <vector>
#include <optional>

class QThreadPool;

// The two scans of the projects folders, remembering what they found so that
// the next scan reads only what changed: a file whose stamp (identity, size,
// times) is unchanged keeps its project, thumbnail included; a folder whose
// stamp is unchanged keeps its listing. What is recent enough that an equal
// stamp could hide a change is read again. Where the file system reports
// changes (FolderWatch), only the files it named are looked at. The results
// are a full scan's.
//
// Used by one thread at a time. A fresh cache is a full scan.
class ProjectCache {
public:
    // What the scans had to do, for those who check that unchanged files are left alone.
    struct Work {
        int listings = 0; // folders listed
        int reads = 0;    // project and thumbnail files read
        int looks = 0;    // files whose stamps were looked at

        bool operator==(const Work&) const = default;
    };

    // A cache for a single scan has no reload after it to tell of changes:
    // it watches nothing (FolderWatch::Mode::off).
    explicit ProjectCache(FolderWatch::Mode watch = FolderWatch::Mode::watching);

    // Projects::nights and Projects::episodes. A scan stops early, with a
    // partial result, once `stop` is set; what it read is kept.
    QList<Project> nights(const QString& folder, const std::atomic<bool>* stop = nullptr);
    QList<Project> episodes(const QString& folder, const std::atomic<bool>* stop = nullptr);

    const Work& work() const { return m_work; }

    // Where scans run and read files side by side: a pool of their own. The
    // window's painter spreads large fills over Qt's global pool and waits
    // for them; with a first scan's reads there, the window's first frame
    // waited for the whole scan.
    static QThreadPool* readers();

private:
    template <typename T>
    struct Entry {
        FileStamp stamp;
        std::optional<T> value; // nothing: the file is left out
    };
    struct Listing {
        FileStamp stamp;
        QStringList files;
    };

    // A complete scan's result, handed out again, the same list, while
    // nothing it was made of has changed: a reload that finds nothing new then
    // costs a look at each file, and whoever holds the list sees at once that
    // it is the one they have.
    struct Result {
        QString folder;
        QStringList paths;
        QList<Project> projects;
        QList<bool> missing; // episodes: whether each one's folder was out of reach, in listing order
    };

    // The folder's files, and which of them to look at: all, or where the
    // file system reports changes, those it named and those not known yet.
    struct Listed {
        QStringList paths;
        std::optional<QSet<QString>> changed; // nothing: look at every file
    };
    Listed files(const QString& folder, const QString& ending);
    // The stamps of a folder's files, looked at side by side, but for the
    // known ones that the file system reports unchanged.
    struct Looked {
        enum State : char { notLooked, looked, reportedUnchanged };
        std::vector<std::optional<FileStamp>> stamps; // where looked
        std::vector<State> states;
    };
    template <typename T>
    Looked look(int folder, const Listed& listed, const QHash<QString, Entry<T>>& known, const std::atomic<bool>* stop);
    // An episode's picture; `folder` is the open episodes folder, or -1.
    QByteArray thumb(const QString& path, int folder, const Listed& listed, QHash<QString, Entry<QByteArray>>& seen,
                     bool& changed);

    QHash<QString, Listing> m_listings;                 // by folder and ending
    QHash<QString, Entry<Project>> m_nights;            // by path
    QHash<QString, Entry<Projects::EpisodeFile>> m_episodes;
    QHash<QString, Entry<QByteArray>> m_thumbs;         // episode thumbnails, by path
    Result m_lastNights;
    Result m_lastEpisodes;
    Work m_work;
    FolderWatch m_watch;
};
