#include "catalogue/ProjectCache.h"

#include "catalogue/ProjectFile.h"
#include "catalogue/Thumbnail.h"

#include <QtConcurrent/QtConcurrentMap>

#include <vector>

namespace {

bool stopped(const std::atomic<bool>* stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}

// The entry still holds for the file when its stamp is the same and not too recent to trust.
template <typename Entry>
const Entry* unchanged(const QHash<QString, Entry>& cache, const QString& path, const std::optional<FileStamp>& now)
{
    if (!now || now->recent())
        return nullptr;
    const auto it = cache.constFind(path);
    return it != cache.cend() && it->stamp == *now ? &*it : nullptr;
}

// A scan that ran to its end knows every file there is; one that stopped only some.
template <typename Map>
void keep(Map& cache, Map&& seen, bool complete)
{
    if (complete) {
        cache = std::move(seen);
        return;
    }
    for (auto it = seen.begin(); it != seen.end(); ++it)
        cache.insert(it.key(), std::move(it.value()));
}

} // namespace

QStringList ProjectCache::files(const QString& folder, const QString& ending)
{
    const QString key = ending + QLatin1Char('\n') + folder;
    // Stamped before listing: an entry added meanwhile changes the stamp, and the folder is listed again next time.
    const auto stamp = FileStamp::of(folder);
    if (!stamp) {
        m_listings.remove(key);
        return {}; // a folder that isn't there lists nothing
    }
    if (const Listing* listing = unchanged(m_listings, key, stamp))
        return listing->files;
    ++m_work.listings;
    QStringList found = ProjectFile::files(folder, ending);
    m_listings.insert(key, {*stamp, found});
    return found;
}

QList<Project> ProjectCache::nights(const QString& folder, const std::atomic<bool>* stop)
{
    const QStringList paths = files(folder, QStringLiteral(".meta.json"));
    // Each file's entry, in listing order; nothing where it wasn't read.
    std::vector<std::optional<Entry<Project>>> entries(size_t(paths.size()));
    std::vector<qsizetype> changed;
    qsizetype considered = 0;
    for (; considered < paths.size() && !stopped(stop); ++considered) {
        const qsizetype i = considered;
        if (const Entry<Project>* cached = unchanged(m_nights, paths[i], FileStamp::of(paths[i])))
            entries[size_t(i)] = *cached;
        else
            changed.push_back(i);
    }
    // New and changed files are read side by side: each thumbnail is decoded
    // to be sure of it, which makes a first scan of years of nights long.
    std::atomic<int> reads = 0;
    QtConcurrent::blockingMap(changed, [&](qsizetype i) {
        if (stopped(stop))
            return;
        ++reads;
        ProjectFile reader;
        std::optional<FileStamp> stamp;
        std::optional<Project> night = Projects::night(reader, paths[i], &stamp);
        if (stamp) // else gone, or can't be opened: nothing to remember
            entries[size_t(i)] = Entry<Project>{*stamp, std::move(night)};
    });
    m_work.reads += reads;

    QList<Project> found;
    QHash<QString, Entry<Project>> seen;
    for (qsizetype i = 0; i < considered; ++i) {
        std::optional<Entry<Project>>& entry = entries[size_t(i)];
        if (!entry)
            continue;
        if (entry->value)
            found.append(*entry->value);
        seen.insert(paths[i], std::move(*entry));
    }
    keep(m_nights, std::move(seen), !stopped(stop));
    Projects::newestFirst(found);
    return found;
}

QByteArray ProjectCache::thumb(const QString& path, QHash<QString, Entry<QByteArray>>& seen)
{
    if (const auto it = seen.constFind(path); it != seen.cend())
        return it->value.value_or(QByteArray());
    const auto stamp = FileStamp::of(path);
    if (!stamp)
        return {};
    Entry<QByteArray> entry;
    if (const Entry<QByteArray>* cached = unchanged(m_thumbs, path, stamp)) {
        entry = *cached;
    } else {
        // Stamped before the read: a picture rewritten meanwhile is read again next time.
        ++m_work.reads;
        entry = {*stamp, Thumbnail::fromFile(path)};
    }
    const QByteArray bytes = entry.value.value_or(QByteArray());
    seen.insert(path, std::move(entry));
    return bytes;
}

QList<Project> ProjectCache::episodes(const QString& folder, const std::atomic<bool>* stop)
{
    QList<Project> found;
    QHash<QString, Entry<Projects::EpisodeFile>> seen;
    QHash<QString, Entry<QByteArray>> seenThumbs;
    ProjectFile reader;
    bool complete = true;
    for (const QString& path : files(folder, QStringLiteral(".lunavo"))) {
        if (stopped(stop)) {
            complete = false;
            break;
        }
        Entry<Projects::EpisodeFile> entry;
        if (const auto* cached = unchanged(m_episodes, path, FileStamp::of(path))) {
            entry = *cached;
        } else {
            ++m_work.reads;
            std::optional<FileStamp> stamp;
            entry.value = Projects::episodeFile(reader, path, &stamp);
            if (!stamp)
                continue;
            entry.stamp = *stamp;
        }
        if (entry.value) {
            // Whether the folder can be reached, and the picture beside the
            // file, are looked at every time: neither changes this file.
            Project episode = entry.value->project;
            Projects::locate(episode, entry.value->folder);
            if (const QString picture = Projects::thumbPath(folder, episode.id); !picture.isEmpty())
                episode.thumb = thumb(picture, seenThumbs);
            found.append(std::move(episode));
        }
        seen.insert(path, std::move(entry));
    }
    keep(m_episodes, std::move(seen), complete);
    keep(m_thumbs, std::move(seenThumbs), complete);
    Projects::newestFirst(found);
    return Projects::onePerLink(found);
}
