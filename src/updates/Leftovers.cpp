#include "updates/Leftovers.h"

#include "platform/FileMoves.h"
#include "platform/Trash.h"
#include "updates/InstallLedger.h"
#include "updates/InstallLog.h"
#include "updates/WorkFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool lies(const QString& path)
{
    return !path.isEmpty() && !FileMoves::identity(path).isEmpty();
}

// The work folders in the temporary folder that this user made.
QStringList ownWorkFolders(const QString& temp)
{
    QStringList folders;
    const QDir dir(temp);
    // Matched by hand rather than by a name filter, which compiles a pattern:
    // this runs at every start, before the window shows.
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot)) {
        if (!name.startsWith(QStringLiteral("VarnFenn-")))
            continue;
        struct stat info {};
        const QString path = dir.filePath(name);
        if (lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid())
            folders.append(path);
    }
    return folders;
}

} // namespace

Leftovers::Leftovers(const Places& places, const Trash& trash) : m_places(places), m_trash(trash) {}

QStringList Leftovers::clear() const
{
    QStringList done;
    // Listed before the records are read: a work folder made after this
    // listing is not in it, and one made before it is named by a record
    // written before it was made, or holds a lock its install holds.
    const QStringList workFolders = ownWorkFolders(m_places.temp);
    const InstallLedger ledger(m_places);
    QStringList named;
    for (const QString& id : ledger.recorded()) {
        const Result<std::optional<ProcessLock>> lock = ledger.claim(id);
        const std::optional<InstallRecord> record = ledger.read(id);
        if (!lock || !lock.value()) {
            // Running, or no way to know: left alone.
            if (record)
                named.append(record->work);
            continue;
        }
        if (!record) {
            ledger.erase(id);
            done.append(QStringLiteral("removed the unreadable install record of %1").arg(id));
            continue;
        }
        if (settle(*record, done))
            ledger.erase(id);
        else
            named.append(record->work);
    }
    for (const QString& folder : workFolders) {
        if (named.contains(folder))
            continue;
        // No record names it (its install kept its records elsewhere, or
        // lost them): its own lock says whether its install still runs. One
        // without a lock file is no install's of ours and stays.
        const QString lockFile = WorkFolder::lockIn(folder);
        if (!QFileInfo(lockFile).isFile() || QFileInfo(lockFile).isSymLink())
            continue;
        const Result<std::optional<ProcessLock>> lock = ProcessLock::tryTake(lockFile);
        if (!lock || !lock.value())
            continue;
        FileMoves::remove(folder);
        done.append(QStringLiteral("removed the work folder %1").arg(folder));
    }
    for (const QString& line : done)
        qCInfo(installLog, "left by an install that ended mid-way: %s", qUtf8Printable(line));
    return done;
}

bool Leftovers::settle(const InstallRecord& record, QStringList& done) const
{
    if (lies(record.work)) {
        FileMoves::remove(record.work);
        done.append(QStringLiteral("removed the work folder %1").arg(record.work));
    }
    if (record.staging.isEmpty() || !lies(record.staging))
        return true;
    const QString staged = record.staged();
    const QString name = QFileInfo(record.target).fileName();
    if (record.fresh.isEmpty() && !record.from.isEmpty() && lies(staged) && !lies(record.from)) {
        // Died right after taking the earlier copy out of the Trash: it goes back, whole.
        if (const Result<void> back = FileMoves::move(staged, record.from); !back) {
            done.append(QStringLiteral("kept the earlier %1 at %2: %3").arg(name, staged, back.error().description));
            return false;
        }
        done.append(QStringLiteral("put the earlier %1 back in the Trash").arg(name));
    }
    if (record.fresh.isEmpty()) {
        // Died while the new copy was still being made: only a part of it is there.
        FileMoves::remove(record.staging);
        done.append(QStringLiteral("removed the partial copy %1").arg(record.staging));
        return true;
    }
    if (FileMoves::identity(record.target) == record.fresh) {
        // The new copy is in place: what waits beside it is the old one, for the Trash.
        if (lies(staged)) {
            if (const Result<void> trashed = m_trash.moveToTrash(staged, record.target); !trashed) {
                done.append(QStringLiteral("kept the replaced %1 at %2: %3").arg(name, staged, trashed.error().description));
                return false; // tried again at the next start, never deleted
            }
            done.append(QStringLiteral("moved the replaced %1 to the Trash").arg(name));
        }
        if (!record.from.isEmpty())
            m_trash.forget(record.from); // the earlier copy taken from the Trash is back in place
    } else if (FileMoves::identity(staged) == record.fresh) {
        if (lies(record.target) && !record.from.isEmpty()) {
            // Going back never happened: the earlier copy returns to the Trash, under its record.
            if (const Result<void> back = FileMoves::move(staged, record.from); !back) {
                done.append(QStringLiteral("kept the earlier %1 at %2: %3").arg(name, staged, back.error().description));
                return false;
            }
            done.append(QStringLiteral("put the earlier %1 back in the Trash").arg(name));
        } else if (lies(record.target)) {
            // The exchange never happened, or was undone: the old copy is in place.
            FileMoves::remove(staged);
            done.append(QStringLiteral("removed the unused new copy of %1").arg(name));
        } else if (const Result<void> moved = FileMoves::move(staged, record.target); moved) {
            // Nothing in place: the old copy went to the Trash before the move, or this was a first install.
            done.append(QStringLiteral("put the new %1 in place").arg(name));
            if (!record.from.isEmpty())
                m_trash.forget(record.from);
        } else {
            done.append(QStringLiteral("couldn't put the new %1 in place: %2").arg(name, moved.error().description));
            return false;
        }
    }
    // Empty now unless something the record doesn't know is inside: that stays.
    if (!QDir().rmdir(record.staging)) {
        done.append(QStringLiteral("left %1: it holds what no install put there").arg(record.staging));
        return true;
    }
    return true;
}
