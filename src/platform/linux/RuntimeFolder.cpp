#include "platform/RuntimeFolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder that is this user's alone: a real folder (not a link to one),
// owned by the user, closed to everyone else.
bool isPrivate(const QByteArray& path)
{
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid()
           && (info.st_mode & 077) == 0;
}

// Makes the folder with mode 0700, or closes it again when it is the user's
// own and was left open; nothing when someone else has it.
bool makePrivate(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return false;
    if ((info.st_mode & 077) != 0 && ::chmod(name.constData(), 0700) != 0)
        return false;
    return isPrivate(name);
}

} // namespace

namespace RuntimeFolder {

QString path()
{
    // The runtime folder is the session manager's and must already be the
    // user's alone; one that isn't is not ours to change.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && isPrivate(QFile::encodeName(runtime))) {
        const QString own = runtime + QStringLiteral("/varnfenn");
        if (makePrivate(own))
            return own;
    }
    const QString fallback = QDir::tempPath() + QStringLiteral("/varnfenn-%1").arg(::getuid());
    return makePrivate(fallback) ? fallback : QString();
}

} // namespace RuntimeFolder
