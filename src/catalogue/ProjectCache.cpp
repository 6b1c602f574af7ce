#include "catalogue/ProjectCache.h"

#include "catalogue/ProjectFile.h"
#include "catalogue/Thumbnail.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <QThreadPool>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentMap>

#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

bool stopped(const std::atomic<bool>* stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}

// Runs `each(first, end)` for every batch of `batch` items out of `count`,
// side by side on the readers' pool. One batch runs right here: handing it to
// a pool thread and waiting for it back costs two thread wake-ups, on some
// machines more than the batch itself.
template <typename Each>
void forEachBatch(qsizetype count, qsizetype batch, Each&& each)
{
    std::vector<qsizetype> firsts;
    for (qsizetype first = 0; first < count; first += batch)
        firsts.push_back(first);
    const auto one = [&](qsizetype first) { each(first, std::min(count, first + batch)); };
    if (firsts.size() <= 1) {
        for (const qsizetype first : firsts)
            one(first);
        return;
    }
    QtConcurrent::blockingMap(ProjectCache::readers(), firsts, one);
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

// A file's stamp, looked up in its open folder when there is one: a reload
// that finds nothing new spent most of its time resolving whole paths.
std::optional<FileStamp> stampIn(int folder, const QString& path)
{
    if (folder < 0)
        return FileStamp::of(path);
    return FileStamp::of(folder, path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
}

// The stamps of some files in one folder (`which`, positions in `paths`),
// looked at side by side: a system call per file is most of what a reload
// that finds nothing new does. `looked` is how many, from the first, were
// looked at before `stop` was set.
std::vector<std::optional<FileStamp>> stampsOf(int folder, const QStringList& paths,
                                               const std::vector<qsizetype>& which, const std::atomic<bool>* stop,
                                               qsizetype& looked)
{
    constexpr qsizetype batch = 256;
    const auto count = qsizetype(which.size());
    std::vector<std::optional<FileStamp>> stamps(which.size());
    std::vector<char> done(size_t((count + batch - 1) / batch), 0);
    forEachBatch(count, batch, [&](qsizetype first, qsizetype end) {
        if (stopped(stop))
            return;
        for (qsizetype k = first; k < end; ++k)
            stamps[size_t(k)] = stampIn(folder, paths[which[size_t(k)]]);
        done[size_t(first / batch)] = 1;
    });
    looked = 0;
    while (looked < count && done[size_t(looked / batch)])
        looked = std::min(count, looked + batch);
    return stamps;
}

QString nameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Whether the file system reports that a file may have changed: always, where it reports nothing.
bool reported(const std::optional<QSet<QString>>& changed, const QString& path)
{
    return !changed || changed->contains(nameOf(path));
}

// Whether an episode's folder exists. Many episodes lie on one drive, and
// where the folder holding them is gone nothing below it can exist: it is
// looked for once a scan, not once an episode. Paths that step through "."
// or ".." are looked up as they are.
bool reachable(const QString& folder, QHash<QString, bool>& holders)
{
    const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
    if (slash > 0 && folder.startsWith(QLatin1Char('/')) && !folder.contains(QStringLiteral("/."))) {
        const QString holder = folder.left(slash);
        auto it = holders.find(holder);
        if (it == holders.end())
            it = holders.insert(holder, QFileInfo::exists(holder));
        if (!*it)
            return false;
    }
    return QFileInfo::exists(folder);
}

// A folder open for the length of a scan.
auto openFor(const QString& folder)
{
    const int descriptor = FileStamp::openFolder(folder);
    return std::pair(descriptor, qScopeGuard([descriptor] {
                         if (descriptor >= 0)
                             ::close(descriptor);
                     }));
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

ProjectCache::ProjectCache(FolderWatch::Mode watch)
    : m_watch(watch)
{
}

QThreadPool* ProjectCache::readers()
{
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool(QCoreApplication::instance());
        made->setMaxThreadCount(QThread::idealThreadCount());
        return made;
    }();
    return pool;
}

ProjectCache::Listed ProjectCache::files(const QString& folder, const QString& ending)
{
    const QString key = ending + QLatin1Char('\n') + folder;
    // Stamped before listing: an entry added meanwhile changes the stamp, and the folder is listed again next time.
    const auto stamp = FileStamp::of(folder);
    if (!stamp) {
        m_listings.remove(key);
        m_watch.forget(folder);
        return {};
    }
    // Watched from before the listing and the looks: what changes from here on is reported.
    Listed listed{.paths = {}, .changed = m_watch.changes(folder, *stamp)};
    if (const Listing* listing = unchanged(m_listings, key, stamp)) {
        listed.paths = listing->files;
        return listed;
    }
    ++m_work.listings;
    listed.paths = ProjectFile::files(folder, ending);
    m_listings.insert(key, {*stamp, listed.paths});
    return listed;
}

template <typename T>
ProjectCache::Looked ProjectCache::look(int folder, const Listed& listed, const QHash<QString, Entry<T>>& known,
                                        const std::atomic<bool>* stop)
{
    const QStringList& paths = listed.paths;
    Looked result;
    result.states.assign(size_t(paths.size()), Looked::notLooked);
    std::vector<qsizetype> which;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (reported(listed.changed, paths[i]) || !known.contains(paths[i]))
            which.push_back(i);
        else
            result.states[size_t(i)] = Looked::reportedUnchanged;
    }
    qsizetype looked = 0;
    auto stamps = stampsOf(folder, paths, which, stop, looked);
    m_work.looks += int(looked);
    result.stamps.resize(size_t(paths.size()));
    for (qsizetype k = 0; k < looked; ++k) {
        const auto i = size_t(which[size_t(k)]);
        result.states[i] = Looked::looked;
        result.stamps[i] = std::move(stamps[size_t(k)]);
    }
    return result;
}

QList<Project> ProjectCache::nights(const QString& folder, const std::atomic<bool>* stop)
{
    const Listed listed = files(folder, QStringLiteral(".meta.json"));
    const QStringList& paths = listed.paths;
    const auto [opened, closer] = openFor(folder);
    // Each file's entry, in listing order: the one kept, or the one read now;
    // neither where it couldn't be read.
    std::vector<const Entry<Project>*> kept(size_t(paths.size()), nullptr);
    std::vector<std::optional<Entry<Project>>> entries(size_t(paths.size()));
    std::vector<qsizetype> changed;
    const Looked looked = look(opened, listed, m_nights, stop);
    bool lookedAll = true;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        switch (looked.states[size_t(i)]) {
        case Looked::reportedUnchanged:
            kept[size_t(i)] = &*m_nights.constFind(paths[i]);
            break;
        case Looked::looked:
            if (const Entry<Project>* cached = unchanged(m_nights, paths[i], looked.stamps[size_t(i)]))
                kept[size_t(i)] = cached;
            else
                changed.push_back(i);
            break;
        case Looked::notLooked:
            lookedAll = false;
            break;
        }
    }
    if (lookedAll && changed.empty() && m_lastNights.folder == folder && m_lastNights.paths == paths) {
        m_watch.settle(folder);
        return m_lastNights.projects;
    }

    // New and changed files are read side by side, a batch at a time: the
    // reader's buffers, sized for a night with its thumbnail, are made once
    // a batch (made once a file, their fresh pages cost a first scan more
    // than the parse did).
    constexpr qsizetype batch = 32;
    std::atomic<int> reads = 0;
    forEachBatch(qsizetype(changed.size()), batch, [&](qsizetype first, qsizetype end) {
        ProjectFile reader;
        for (qsizetype k = first; k < end; ++k) {
            if (stopped(stop))
                return;
            ++reads;
            const qsizetype i = changed[size_t(k)];
            std::optional<FileStamp> stamp;
            std::optional<Project> night = Projects::night(reader, paths[i], &stamp);
            if (stamp) // else gone, or can't be opened: nothing to remember
                entries[size_t(i)] = Entry<Project>{*stamp, std::move(night)};
        }
    });
    m_work.reads += reads;

    QList<Project> found;
    QHash<QString, Entry<Project>> seen;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        Entry<Project> entry;
        if (const Entry<Project>* cached = kept[size_t(i)])
            entry = *cached;
        else if (entries[size_t(i)])
            entry = std::move(*entries[size_t(i)]);
        else
            continue;
        if (entry.value)
            found.append(*entry.value);
        seen.insert(paths[i], std::move(entry));
    }
    const bool complete = lookedAll && !stopped(stop);
    keep(m_nights, std::move(seen), complete);
    if (complete)
        m_watch.settle(folder);
    Projects::newestFirst(found);
    m_lastNights = complete ? Result{folder, paths, found, {}} : Result{};
    return found;
}

QByteArray ProjectCache::thumb(const QString& path, int folder, const Listed& listed,
                               QHash<QString, Entry<QByteArray>>& seen, bool& changed)
{
    if (const auto it = seen.constFind(path); it != seen.cend())
        return it->value.value_or(QByteArray());
    // A picture known and reported unchanged; one not known is looked for,
    // since the last scan may not have asked for it.
    if (const auto it = m_thumbs.constFind(path); it != m_thumbs.cend() && !reported(listed.changed, path)) {
        seen.insert(path, *it);
        return it->value.value_or(QByteArray());
    }
    ++m_work.looks;
    const auto stamp = stampIn(folder, path);
    if (!stamp) {
        changed = changed || m_thumbs.contains(path); // a picture that was there is gone
        return {};
    }
    Entry<QByteArray> entry;
    if (const Entry<QByteArray>* cached = unchanged(m_thumbs, path, stamp)) {
        entry = *cached;
    } else {
        // Stamped before the read: a picture rewritten meanwhile is read again next time.
        changed = true;
        ++m_work.reads;
        entry = {*stamp, Thumbnail::fromFile(path)};
    }
    const QByteArray bytes = entry.value.value_or(QByteArray());
    seen.insert(path, std::move(entry));
    return bytes;
}

QList<Project> ProjectCache::episodes(const QString& folder, const std::atomic<bool>* stop)
{
    const Listed listed = files(folder, QStringLiteral(".lunavo"));
    const QStringList& paths = listed.paths;
    const auto [opened, closer] = openFor(folder);
    QList<Project> found;
    QList<bool> missing;
    QHash<QString, Entry<Projects::EpisodeFile>> seen;
    QHash<QString, Entry<QByteArray>> seenThumbs;
    ProjectFile reader;
    bool complete = true;
    bool changed = false;
    QHash<QString, bool> holders; // folders that hold episodes' folders: whether each exists
    const Looked looked = look(opened, listed, m_episodes, stop);
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString& path = paths[i];
        const Looked::State state = looked.states[size_t(i)];
        if (state == Looked::notLooked || stopped(stop)) {
            complete = false;
            break;
        }
        Entry<Projects::EpisodeFile> entry;
        if (state == Looked::reportedUnchanged) {
            entry = *m_episodes.constFind(path);
        } else if (const auto* cached = unchanged(m_episodes, path, looked.stamps[size_t(i)])) {
            entry = *cached;
        } else {
            changed = true;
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
            Projects::locate(episode, entry.value->folder, reachable(entry.value->folder, holders));
            missing.append(episode.missing);
            if (const QString picture = Projects::thumbPath(folder, episode.id); !picture.isEmpty())
                episode.thumb = thumb(picture, opened, listed, seenThumbs, changed);
            found.append(std::move(episode));
        }
        seen.insert(path, std::move(entry));
    }
    if (complete && !changed && m_lastEpisodes.folder == folder && m_lastEpisodes.paths == paths
        && m_lastEpisodes.missing == missing) {
        m_watch.settle(folder);
        return m_lastEpisodes.projects;
    }
    keep(m_episodes, std::move(seen), complete);
    keep(m_thumbs, std::move(seenThumbs), complete);
    if (complete)
        m_watch.settle(folder);
    Projects::newestFirst(found);
    found = Projects::onePerLink(found);
    m_lastEpisodes = complete ? Result{folder, paths, found, missing} : Result{};
    return found;
}
