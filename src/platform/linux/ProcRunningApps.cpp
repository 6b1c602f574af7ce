#include "platform/linux/ProcRunningApps.h"

#include "platform/AppBundle.h"
#include "platform/BundleInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

QString readLink(const QString& path)
{
    char buffer[4096];
    const ssize_t length = readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    if (length <= 0 || size_t(length) >= sizeof buffer)
        return {};
    return QFile::decodeName(QByteArray(buffer, int(length)));
}

// A script run through its "#!" line shows the interpreter as the executable;
// the kernel passes the script's path right after the interpreter and its one
// optional argument. Only a script whose own first line names that interpreter
// counts, so a process that merely takes a bundle's file as argument does not.
QString scriptOf(const QString& procDir)
{
    QFile cmdline(procDir + QStringLiteral("/cmdline"));
    if (!cmdline.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> arguments = cmdline.read(64 * 1024).split('\0');
    if (arguments.size() < 2)
        return {};
    for (int index = 1; index <= 2 && index < arguments.size(); ++index) {
        const QString script = QFile::decodeName(arguments[index]);
        if (!AppBundle::holding(script))
            continue;
        QFile file(script);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray line = file.readLine(512).trimmed();
        if (!line.startsWith("#!"))
            return {};
        const QList<QByteArray> shebang = line.mid(2).trimmed().split(' ');
        const bool matches = shebang.first() == arguments[0]
            && (index == 1 || (shebang.size() > 1 && shebang.last() == arguments[1]));
        return matches ? script : QString();
    }
    return {};
}

// The folder as /proc names the bundles in it (absolute, its symlinks
// resolved), with a "/" after it: what their paths start with.
QString prefixOf(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QString path = canonical.isEmpty() ? QFileInfo(folder).absoluteFilePath() : canonical;
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

} // namespace

ProcRunningApps::ProcRunningApps(const QString& within, QString procRoot)
    : m_within(prefixOf(within)), m_proc(std::move(procRoot))
{
}

bool ProcRunningApps::inScope(const QString& bundle) const
{
    return m_within.isEmpty() || bundle.startsWith(m_within);
}

RunningApps::App ProcRunningApps::appOf(qint64 pid) const
{
    const QString procDir = m_proc + QLatin1Char('/') + QString::number(pid);
    // Only this user's processes: others' are not ours to ask, nor can we.
    struct stat owner {};
    if (stat(QFile::encodeName(procDir).constData(), &owner) != 0 || owner.st_uid != geteuid())
        return {};

    QString executable = readLink(procDir + QStringLiteral("/exe"));
    // An executable replaced or removed while running reads "<path> (deleted)";
    // the bundle at that path (a newer copy, say) still names the app.
    const QString deleted = QStringLiteral(" (deleted)");
    if (executable.endsWith(deleted))
        executable.chop(deleted.size());
    std::optional<QString> bundle = AppBundle::holding(executable);
    if (!bundle && !executable.isEmpty())
        bundle = AppBundle::holding(scriptOf(procDir));
    if (!bundle || !inScope(*bundle))
        return {};
    const auto info = BundleInfo::read(*bundle);
    const auto identifier = info ? info->identifier() : std::nullopt;
    if (!identifier || identifier->isEmpty())
        return {};
    return {.pid = pid, .bundleID = *identifier, .bundlePath = *bundle};
}

QList<RunningApps::App> ProcRunningApps::running(const QSet<QString>& bundleIDs) const
{
    QList<App> found;
    if (bundleIDs.isEmpty())
        return found;
    const QStringList entries = QDir(m_proc).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isNumber = false;
        const qint64 pid = entry.toLongLong(&isNumber);
        if (!isNumber || pid <= 0)
            continue;
        // A process that ends or can't be read during the scan is skipped.
        App app = appOf(pid);
        if (!app.bundleID.isEmpty() && bundleIDs.contains(app.bundleID))
            found.append(std::move(app));
    }
    return found;
}

bool ProcRunningApps::requestQuit(const App& app) const
{
    if (app.pid <= 0 || app.bundleID.isEmpty())
        return false;
    // Pin the process first, then confirm it still runs the app: a pid can be
    // reused between the listing and now, and a stranger must never get the signal.
    const int pidfd = int(syscall(SYS_pidfd_open, pid_t(app.pid), 0));
    if (pidfd < 0 && errno != ENOSYS)
        return false;
    bool sent = false;
    if (appOf(app.pid).bundleID == app.bundleID) {
        if (pidfd >= 0)
            sent = syscall(SYS_pidfd_send_signal, pidfd, SIGTERM, nullptr, 0) == 0;
        else
            sent = kill(pid_t(app.pid), SIGTERM) == 0;
    }
    if (pidfd >= 0)
        close(pidfd);
    return sent;
}
