/*
 * Picks the folder to install applications into, going by who owns a folder and who may write to
 * it. The shared folder is taken only when keptByOwner() accepts it and it is writable; otherwise
 * the home one is used. Both ownership checks go through statOf(), so a path that can't be
 * examined answers false in each.
 */
#include "platform/Places.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::optional<struct stat> statOf(const QString& path)
{
    struct stat info {};
    // Followed through links: what counts is what they lead to.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return info;
}

bool ownerIsHere(const struct stat& info)
{
    return info.st_uid == ::getuid() || info.st_uid == 0;
}

} // namespace

QString Places::installFolder() const
{
    // Root's folder with mode 0755 passes keptByOwner() yet refuses an ordinary user, hence
    // access() as well.
    const bool usable = keptByOwner(applications) && ::access(QFile::encodeName(applications).constData(), W_OK) == 0;
    return usable ? applications : homeApplications();
}

bool Places::ownedByAnotherUser(const QString& path)
{
    const auto info = statOf(path);
    return info && !ownerIsHere(*info);
}

bool Places::keptByOwner(const QString& folder)
{
    const auto info = statOf(folder);
    // Mode 0775 fails on its group write bit; 0755 passes.
    return info && S_ISDIR(info->st_mode) && ownerIsHere(*info) && (info->st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

Places Places::system()
{
    return {
        .home = QDir::homePath(),
        .applications = QStringLiteral("/Applications"),
        .appSupport = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
        .temp = QDir::tempPath(),
        .cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation),
    };
}
