#include "platform/linux/FreedesktopTrash.h"

#include "platform/StopPoint.h"
#include "platform/linux/OsError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStorageInfo>

#include <algorithm>

#include <cerrno>
#include <sys/stat.h>

namespace {

bool exists(const QString& path)
{
    struct stat info {};
    return lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// Whether the place Qt reports lies in a Trash's "files" folder: the user's
// ("<data>/Trash/files") or a file system's ("<top>/.Trash-<uid>/files",
// "<top>/.Trash/<uid>/files").
bool isInTrash(const QString& place)
{
    if (!QFileInfo(place).isAbsolute())
        return false;
    const QString files = QFileInfo(place).path();
    const QString trash = QFileInfo(files).path();
    const QString trashName = QFileInfo(trash).fileName();
    const QString uid = QString::number(geteuid());
    return QFileInfo(files).fileName() == QStringLiteral("files")
        && (trashName == QStringLiteral("Trash") || trashName == QStringLiteral(".Trash-") + uid
            || (trashName == uid && QFileInfo(QFileInfo(trash).path()).fileName() == QStringLiteral(".Trash")));
}

QString homeTrash()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
}

// The Trash folder that holds a "files" entry, and the top of its file system
// (against which a relative "Path=" is read).
QString trashOf(const QString& trashedPath)
{
    return QFileInfo(QFileInfo(trashedPath).path()).path();
}

QString topOf(const QString& trash)
{
    const QString parent = QFileInfo(trash).path();
    // "<top>/.Trash/<uid>" or "<top>/.Trash-<uid>"
    return QFileInfo(trash).fileName() == QString::number(geteuid()) ? QFileInfo(parent).path() : parent;
}

// Names the place in the item's record: Qt names where the item lay.
Result<void> record(const QString& trashedPath, const QString& place)
{
    const QString info = FreedesktopTrash::recordOf(trashedPath);
    QFile current(info);
    if (!current.open(QIODevice::ReadOnly))
        return {{QStringLiteral("The Trash's record %1 can't be read: %2").arg(info, current.errorString())}};
    QList<QByteArray> lines = current.readAll().split('\n');
    current.close();
    bool named = false;
    for (QByteArray& line : lines) {
        if (line.startsWith("Path=")) {
            line = "Path=" + FreedesktopTrash::recordedPath(place);
            named = true;
        }
    }
    if (!named)
        return {{QStringLiteral("The Trash's record %1 names no place").arg(info)}};
    // A whole record or the old one, never half of one.
    QSaveFile file(info);
    if (!file.open(QIODevice::WriteOnly) || file.write(lines.join('\n')) < 0 || !file.commit())
        return {{QStringLiteral("The Trash's record %1 can't be written: %2").arg(info, file.errorString())}};
    return {};
}

std::optional<TrashedItem> readRecord(const QString& trash, const QString& recordName)
{
    QFile file(trash + QStringLiteral("/info/") + recordName);
    // A record is a few lines; anything large is no record of ours to read.
    if (file.size() > 64 * 1024 || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    TrashedItem item;
    item.path = trash + QStringLiteral("/files/") + recordName.chopped(int(qstrlen(".trashinfo")));
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith("Path=")) {
            const QString place = QFile::decodeName(QByteArray::fromPercentEncoding(line.mid(5)));
            item.place = QFileInfo(place).isAbsolute() ? place : topOf(trash) + QLatin1Char('/') + place;
        } else if (line.startsWith("DeletionDate=")) {
            item.deleted = QDateTime::fromString(QString::fromLatin1(line.mid(13)), Qt::ISODate);
        }
    }
    if (item.place.isEmpty() || !exists(item.path))
        return std::nullopt;
    return item;
}

} // namespace

QByteArray FreedesktopTrash::recordedPath(const QString& place)
{
    return QFile::encodeName(place).toPercentEncoding("/");
}

QString FreedesktopTrash::recordOf(const QString& trashedPath)
{
    return trashOf(trashedPath) + QStringLiteral("/info/") + QFileInfo(trashedPath).fileName()
        + QStringLiteral(".trashinfo");
}

Result<void> FreedesktopTrash::moveToTrash(const QString& path, const QString& place) const
{
    const QString name = QStringLiteral("\u201C") + QFileInfo(path).fileName() + QStringLiteral("\u201D");
    const QString what = name + QStringLiteral(" couldn't be moved to the Trash");
    if (!exists(path))
        return OsError::make(what, ENOENT);

    // Without the user's Trash folder, Qt 6.4 "trashes" into the working
    // folder and reports success: make sure it is there first.
    const QString trash = homeTrash();
    for (const QString& folder : {trash + QStringLiteral("/files"), trash + QStringLiteral("/info")}) {
        if (!QDir().mkpath(folder))
            return {{what + QStringLiteral(": the Trash folder ") + folder + QStringLiteral(" can't be created")}};
    }

    StopPoint::reach("trashing");
    QFile item(path);
    const bool moved = item.moveToTrash();
    const QString trashed = item.fileName();
    // Qt moves by rename only; still, trust what the disk shows: the item left
    // its place and sits in a Trash, or this was no trashing.
    if (moved && !exists(path) && trashed != path && isInTrash(trashed) && exists(trashed)) {
        if (place == path)
            return {};
        // The item is in the Trash either way; a record that still names the
        // private folder it came through is worth a warning, not a failure
        // that would put it back.
        if (const Result<void> recorded = record(trashed, place); !recorded)
            qWarning("%s", qUtf8Printable(recorded.error().description));
        return {};
    }
    if (moved)
        return {{what + QStringLiteral(": it didn't arrive in a Trash folder")}};
    const QString reason = item.errorString();
    return {{what + QStringLiteral(": ") + (reason.isEmpty() ? OsError::text(EIO) : reason)}};
}

QList<TrashedItem> FreedesktopTrash::items() const
{
    QStringList trashes{homeTrash()};
    const QString uid = QString::number(geteuid());
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady())
            continue;
        QString root = volume.rootPath();
        if (root.endsWith(QLatin1Char('/')))
            root.chop(1);
        for (const QString& trash : {root + QStringLiteral("/.Trash/") + uid, root + QStringLiteral("/.Trash-") + uid}) {
            if (!trashes.contains(trash) && QFileInfo(trash + QStringLiteral("/info")).isDir())
                trashes.append(trash);
        }
    }
    QList<TrashedItem> found;
    for (const QString& trash : trashes) {
        const QDir info(trash + QStringLiteral("/info"));
        for (const QString& name : info.entryList({QStringLiteral("*.trashinfo")}, QDir::Files | QDir::Hidden)) {
            if (std::optional<TrashedItem> item = readRecord(trash, name))
                found.append(*item);
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const TrashedItem& a, const TrashedItem& b) { return a.deleted > b.deleted; });
    return found;
}

void FreedesktopTrash::forget(const QString& trashedPath) const
{
    if (exists(trashedPath) || QFileInfo(QFileInfo(trashedPath).path()).fileName() != QStringLiteral("files"))
        return;
    QFile::remove(recordOf(trashedPath));
}
