/*
 * Sets up a home, an applications folder and an update site under one temporary root, and runs
 * programs against them. The constructor prepares one environment that the launching methods pass
 * on, so a program finds this world's folders instead of the real ones. A run waits for its
 * program and returns what it wrote, while a started program stays owned by the world until the
 * destructor. Each run first notes which children already exist, and settled() relies on that list
 * afterwards.
 */
#include "World.h"

#include "MachineFolders.h"
#include "PlainUser.h"
#include "ProcessesInside.h"
#include "SampleBundle.h"

#include "platform/BundleInfo.h"
#include "platform/AppBundle.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace {

// Symbolic links are resolved, so a temporary folder reached through a link has one spelling in
// every path built from it. Empty when the folder couldn't be made.
QString canonical(const QTemporaryDir& dir)
{
    return dir.isValid() ? QFileInfo(dir.path()).canonicalFilePath() : QString();
}

} // namespace

World::World()
    : m_root(canonical(m_dir)),
      m_site(m_root + QStringLiteral("/site"), m_root + QStringLiteral("/staging"))
{
    for (const QString& folder : {home(), systemApplications(), dataHome(), temp(), home() + QStringLiteral("/.config"),
                                  home() + QStringLiteral("/.cache")})
        QDir().mkpath(folder);

    // Whatever isn't overridden or removed below reaches the programs from the test's own
    // environment.
    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.insert(QStringLiteral("HOME"), home());
    m_environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home() + QStringLiteral("/.config"));
    m_environment.insert(QStringLiteral("XDG_CACHE_HOME"), home() + QStringLiteral("/.cache"));
    m_environment.insert(QStringLiteral("TMPDIR"), temp());
    // The user's private runtime folder, where the installs' locks live.
    MachineFolders::makePrivate(runtime());
    m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
    m_environment.insert(QStringLiteral("VARNFENN_SYSTEM_APPLICATIONS"), systemApplications());
    // Only this world's apps are running apps to its runs: tests running at
    // the same time, and the demo, have apps with the same identifiers.
    m_environment.insert(QStringLiteral("VARNFENN_RUNNING_APPS_WITHIN"), m_root);
    m_environment.remove(QStringLiteral("VARNFENN_SYSTEM_VERSION"));
    // The world's own site, never the port the build names: a demo may be serving there.
    m_site.pointProgramAt(m_environment);
    m_environment.remove(QStringLiteral("XDG_DATA_DIRS"));
    // What a run starts detached becomes this process's child instead of
    // init's, so settled() can see it come and go.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

World::~World()
{
    // This runs before the members are destroyed, so programs are told to end while their root
    // folder still exists.
    for (const auto& process : ProcessesInside::list(m_root))
        ProcessesInside::end(process.pid);
    for (const auto& process : m_launched)
        process->waitForFinished(1000);
    // Undoes lockSystemApplications(): entries of a folder without write permission can't be
    // deleted along with the temporary root.
    QFile::setPermissions(systemApplications(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Leaves reading and entering to everyone and writing to nobody (mode 0555), so a process bound by
// permissions can't add, rename or remove entries there.
bool World::lockSystemApplications()
{
    return QFile::setPermissions(systemApplications(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
                                                           | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

QString World::install(const SampleApp& app, const QString& folder)
{
    return SampleBundle::make(folder, app);
}

// Gives 0 when the program didn't start or wasn't ready within ten seconds. In the second case it
// stays in m_launched and is left to the destructor.
qint64 World::launch(const SampleApp& app, const QString& bundle)
{
    const qint64 pid = start(app.executableIn(bundle));
    // Ready once it holds SIGTERM back (it leaves a file in the temporary
    // folder then): a quit asked for before would end it at once instead of
    // after its delay.
    const QString ready = temp() + QStringLiteral("/quit-later-%1.ready").arg(pid);
    QDeadlineTimer deadline(10000);
    while (pid > 0 && !QFile::exists(ready) && !deadline.hasExpired())
        QThread::msleep(5);
    // Removing the file is also the test that it appeared, and keeps a later process with the same
    // pid from looking ready too early.
    return pid > 0 && QFile::remove(ready) ? pid : 0;
}

qint64 World::start(const QString& program, const QStringList& arguments)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(m_environment);
    process->setWorkingDirectory(home());
    process->setChildProcessModifier(&PlainUser::dropFileOverrides);
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start();
    if (!process->waitForStarted())
        return 0;
    const qint64 pid = process->processId();
    // A QProcess kills its running program when destroyed, so it has to outlive this method. The
    // pid is read beforehand because the move empties the pointer.
    m_launched.push_back(std::move(process));
    return pid;
}

VarnFennRun World::run(const QStringList& arguments, int timeoutMs)
{
    return run(QStringLiteral(VF_VARNFENN), arguments, timeoutMs);
}

VarnFennRun World::run(const QString& program, const QStringList& arguments, int timeoutMs)
{
    // With -1 standard error stays a pipe, which runWith() reads back itself.
    return runWith(program, arguments, timeoutMs, -1);
}

VarnFennRun World::runOnTerminal(const QStringList& arguments, int columns, int timeoutMs)
{
    int controller = -1;
    int terminal = -1;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = static_cast<unsigned short>(columns);
    if (::openpty(&controller, &terminal, nullptr, nullptr, &size) != 0)
        return {};
    // Only the program's standard error holds the terminal in the child.
    ::fcntl(controller, F_SETFD, FD_CLOEXEC);
    ::fcntl(terminal, F_SETFD, FD_CLOEXEC);
    // Read as it comes: a terminal holds only a few kilobytes unread, and a
    // program writing to a full one waits.
    QByteArray seen;
    std::thread reader([controller, &seen] {
        char buffer[4096];
        ssize_t n;
        // EIO once the last holder of the other side has closed it.
        while ((n = ::read(controller, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
            seen.append(buffer, n > 0 ? n : 0);
    });
    VarnFennRun result = runWith(QStringLiteral(VF_VARNFENN), arguments, timeoutMs, terminal);
    ::close(terminal);
    // The order matters: the reader ends only when no one holds the terminal side, so this process
    // closes its own copy before joining. Only after the join may the bytes seen be used.
    reader.join();
    ::close(controller);
    result.err = seen;
    return result;
}

VarnFennRun World::runWith(const QString& program, const QStringList& arguments, int timeoutMs, int terminal)
{
    VarnFennRun result;
    QProcess process;
    process.setProcessEnvironment(m_environment);
    process.setWorkingDirectory(home());
    process.setChildProcessModifier([terminal] {
        PlainUser::dropFileOverrides();
        // The duplicate doesn't inherit close-on-exec, so standard error survives the exec while
        // the original descriptor is closed there.
        if (terminal >= 0)
            ::dup2(terminal, STDERR_FILENO);
    });
    QElapsedTimer clock;
    clock.start();
    // Taken before the start, so that programs left from earlier launches don't count against this
    // run in settled().
    m_childrenBeforeRun = ProcessesInside::childrenOf(::getpid());
    process.start(program, arguments);
    result.finished = process.waitForFinished(timeoutMs);
    if (!result.finished) {
        process.kill();
        // Waits again after the kill, so the exit status read below is that of an ended process.
        process.waitForFinished();
    }
    result.elapsedMs = clock.elapsed();
    result.exitStatus = process.exitStatus();
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

std::unique_ptr<QProcess> World::begin(const QStringList& arguments, const QProcessEnvironment& extra)
{
    auto process = std::make_unique<QProcess>();
    // A copy, so the extra variables win for this one program and later runs don't see them.
    QProcessEnvironment environment = m_environment;
    for (const QString& name : extra.keys())
        environment.insert(name, extra.value(name));
    process->setProcessEnvironment(environment);
    process->setWorkingDirectory(home());
    process->setChildProcessModifier(&PlainUser::dropFileOverrides);
    process->start(QStringLiteral(VF_VARNFENN), arguments);
    if (!process->waitForStarted())
        return nullptr;
    return process;
}

bool World::settled(int timeoutMs) const
{
    // With child 40 noted before the run and 40, 57 and 60 present now, 60 being inside the root,
    // only 57 is still waited for.
    const auto leftBehind = [this] {
        QList<qint64> pids;
        for (const qint64 pid : ProcessesInside::childrenOf(::getpid())) {
            if (!m_childrenBeforeRun.contains(pid) && !ProcessesInside::isInside(pid, m_root))
                pids.append(pid);
        }
        return pids;
    };
    QDeadlineTimer deadline(timeoutMs);
    while (!leftBehind().isEmpty()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

QStringList World::workFolders() const
{
    // Gives bare names, files as well as folders. Hidden entries are listed only when asked for.
    return QDir(temp()).entryList({QStringLiteral("VarnFenn-*")}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

SampleApp World::varnFenn()
{
    const auto bundle = AppBundle::ofExecutable(QStringLiteral(VF_VARNFENN));
    const auto info = bundle ? BundleInfo::read(*bundle) : std::nullopt;
    // Without a readable bundle the version is empty, which callers must handle.
    if (!info)
        return {QStringLiteral("Varn Fenn"), QString(), std::nullopt, QString()};
    return {QStringLiteral("Varn Fenn"), info->identifier().value_or(QString()), info->version(),
            info->build().value_or(QString())};
}
