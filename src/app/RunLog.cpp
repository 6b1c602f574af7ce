/*
 * Takes over Qt's message handler for as long as the RunLog lives and sorts messages by category.
 * The program's own go to the log file, and to the terminal when verbose; others go on to the
 * handler that was there before. append() opens the file at the first line and has startAfresh()
 * move it aside when it would grow past keepBytes. The descriptor, size and failure mark are used
 * under m_mutex, which append() holds while openFile() and startAfresh() run.
 */
#include "app/RunLog.h"

#include "app/TerminalLine.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

// Qt's handler is a plain function, so handle() finds the instance here. Atomic, as messages can
// come from several threads.
std::atomic<RunLog*> current{nullptr};

const char* levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "critical";
    case QtFatalMsg:
        return "fatal";
    }
    return "?";
}

bool ours(const char* category)
{
    // "varnfenn" and "varnfenn.x" match, "varnfennx" does not: the character after the eight must
    // end the name or be a dot.
    return category && qstrncmp(category, "varnfenn", 8) == 0 && (category[8] == '\0' || category[8] == '.');
}

} // namespace

RunLog::RunLog(Setup setup) : m_setup(std::move(setup))
{
    // Set before the handler goes in, so the first message already finds the log.
    current = this;
    m_previous = qInstallMessageHandler(&RunLog::handle);
}

RunLog::~RunLog()
{
    qInstallMessageHandler(m_previous);
    current = nullptr;
    const QMutexLocker lock(&m_mutex);
    if (m_fd >= 0)
        ::close(m_fd);
}

QString RunLog::rules()
{
    return QStringLiteral("varnfenn.*.info=true");
}

QString RunLog::defaultFile()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // Relative values are to be ignored, as for every XDG base folder.
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/varnfenn/varnfenn.log");
}

QString RunLog::written() const
{
    // Empty until a first line has opened the file, and after a failed open.
    const QMutexLocker lock(&m_mutex);
    return m_fd >= 0 ? m_setup.file : QString();
}

void RunLog::handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (RunLog* log = current.load())
        log->take(type, context, message);
}

void RunLog::take(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!ours(context.category)) {
        if (!m_previous)
            return;
        if (m_setup.terminal)
            m_setup.terminal->aside([&] { m_previous(type, context, message); });
        else
            m_previous(type, context, message);
        return;
    }
    QString text = message;
    // Keeps a message on one line of the file.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The process id tells runs apart that write to the same file.
    const QByteArray line = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toUtf8() + ' '
        + QByteArray::number(::getpid()) + ' ' + levelName(type) + ' ' + context.category + ": " + text.toUtf8()
        + '\n';
    append(line);
    if (m_setup.verbose && m_setup.terminal)
        m_setup.terminal->say(QString::fromUtf8(context.category) + QStringLiteral(": ") + text);
}

bool RunLog::append(const QByteArray& line)
{
    const QMutexLocker lock(&m_mutex);
    // After a failed open m_failed stays set, so later lines don't try again.
    if (m_fd < 0 && (m_failed || !openFile()))
        return false;
    // With keepBytes 1000 and 950 bytes written, a line of 80 starts a new file and one of 50
    // still fits. An empty file takes a line of any length, as moving it aside would gain no room.
    if (m_size > 0 && m_size + line.size() > m_setup.keepBytes)
        startAfresh();
    if (m_fd < 0)
        return false;
    qsizetype written = 0;
    // write() may take only part of the line or be interrupted by a signal; the loop goes on with
    // the rest.
    while (written < line.size()) {
        const ssize_t n = ::write(m_fd, line.constData() + written, size_t(line.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += n;
    }
    m_size += written;
    return true;
}

bool RunLog::openFile()
{
    const QFileInfo info(m_setup.file);
    // The folder and the file are the user's alone: the log names paths and
    // apps of this machine.
    QDir().mkpath(info.path());
    ::chmod(QFile::encodeName(info.path()).constData(), 0700);
    m_fd = ::open(QFile::encodeName(m_setup.file).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW,
                  0600);
    m_failed = m_fd < 0;
    if (m_failed)
        return false;
    // A file made before by someone less careful is made private too.
    ::fchmod(m_fd, 0600);
    struct stat status {};
    // Counts what earlier runs left in the file, so the limit holds across runs.
    m_size = ::fstat(m_fd, &status) == 0 ? qint64(status.st_size) : 0;
    return true;
}

// Another run may write the same file and have moved it aside already: then
// this one only follows it to the new file.
void RunLog::startAfresh()
{
    const QByteArray path = QFile::encodeName(m_setup.file);
    struct stat mine {};
    struct stat named {};
    // Same device and inode mean the path still names the file open here. Otherwise renaming would
    // move another run's new file over the ".1" copy.
    const bool stillNamed = ::fstat(m_fd, &mine) == 0 && ::lstat(path.constData(), &named) == 0
        && mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
    ::close(m_fd);
    m_fd = -1;
    if (stillNamed)
        ::rename(path.constData(), (path + ".1").constData());
    // Opens whatever the path names now, or makes it, and reads m_size anew. On failure m_fd stays
    // negative, which append() checks.
    openFile();
}
