#include "platform/linux/FreedesktopTrash.h"

#include "platform/StopPoint.h"
#include "platform/linux/OsError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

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

} // namespace

Result<void> FreedesktopTrash::moveToTrash(const QString& path) const
{
    const QString name = QStringLiteral("\u201C") + QFileInfo(path).fileName() + QStringLiteral("\u201D");
    const QString what = name + QStringLiteral(" couldn't be moved to the Trash");
    if (!exists(path))
        return OsError::make(what, ENOENT);

    // Without the user's Trash folder, Qt 6.4 "trashes" into the working
    // folder and reports success: make sure it is there first.
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
    for (const QString& folder : {trash + QStringLiteral("/files"), trash + QStringLiteral("/info")}) {
        if (!QDir().mkpath(folder))
            return {{what + QStringLiteral(": the Trash folder ") + folder + QStringLiteral(" can't be created")}};
    }

    StopPoint::reach("trashing");
    QFile item(path);
    const bool moved = item.moveToTrash();
    const QString place = item.fileName();
    // Qt moves by rename only; still, trust what the disk shows: the item left
    // its place and sits in a Trash, or this was no trashing.
    if (moved && !exists(path) && place != path && isInTrash(place) && exists(place))
        return {};
    if (moved)
        return {{what + QStringLiteral(": it didn't arrive in a Trash folder")}};
    const QString reason = item.errorString();
    return {{what + QStringLiteral(": ") + (reason.isEmpty() ? OsError::text(EIO) : reason)}};
}
