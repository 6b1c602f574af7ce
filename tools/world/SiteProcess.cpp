/*
 * Runs the site as a child process and learns its address from what it prints. The constructor
 * only prepares the command line; start() launches it and reads standard output until the
 * "listening" line fills base_, so port() and url() mean something only after start() returned
 * true. output_ gathers what was read along the way, and stop() or a failed start() adds the rest,
 * standard error included.
 */
#include "SiteProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

SiteProcess::SiteProcess(const QString& root, const QStringList& extraArguments)
{
    // Port 0 leaves the choice to the system, so the real number is known only from the printed
    // line.
    arguments_ = {u"--root"_s, root, u"--port"_s, u"0"_s, u"--cert"_s, tlsFile(u"localhost.pem"_s), u"--key"_s,
                  tlsFile(u"localhost.key"_s)};
    // Appended, so a caller's own --port or --cert overrides these.
    arguments_ += extraArguments;
    process_.setProgram(QStringLiteral(FENN_SITE_BINARY));
    process_.setArguments(arguments_);
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    // A test that dies without its destructors (a sanitizer's abort, a crash,
    // CTest's time-out) takes its site along: an orphaned site would keep its
    // port, and the fixed port of the end-to-end tests fails every later one.
    const pid_t parent = ::getpid();
    // Runs in the child between fork and exec, so parent has to be read beforehand.
    process_.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) // the test ended before the line above
            ::_exit(1);
    });
}

SiteProcess::~SiteProcess()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    // Asks first and kills only after 5 seconds without an exit.
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QString SiteProcess::tlsFile(const QString& name)
{
    return QStringLiteral(FENN_SITE_TLS_DIR) + u'/' + name;
}

QByteArray SiteProcess::tlsPem(const QString& name)
{
    QFile file(tlsFile(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool SiteProcess::start(int timeoutMs)
{
    process_.start();
    if (!process_.waitForStarted(timeoutMs))
        return false;
    static const QRegularExpression listening(u"^listening (https://\\S+)\\s*$"_s);
    // Counted afresh after the launch, so start() can take longer than timeoutMs in all.
    QDeadlineTimer deadline(timeoutMs);
    QByteArray pending;
    while (!deadline.hasExpired()) {
        // Lines already buffered are tested first, since waitForReadyRead() waits for new data and
        // could block with the answer in hand.
        if (!process_.canReadLine() && !process_.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            if (process_.state() == QProcess::NotRunning)
                break;
            continue;
        }
        while (process_.canReadLine()) {
            const QByteArray line = process_.readLine();
            output_ += line;
            const auto m = listening.match(QString::fromUtf8(line));
            if (m.hasMatch()) {
                base_ = QUrl(m.captured(1));
                // A URL without an explicit port has port() -1 and counts as a failed start.
                return base_.isValid() && base_.port() > 0;
            }
        }
    }
    // Gives an exiting site a moment to finish its output. One that is merely silent keeps running
    // until stop() or the destructor.
    process_.waitForFinished(1000);
    output_ += process_.readAllStandardOutput() + process_.readAllStandardError();
    return false;
}

bool SiteProcess::stop(int timeoutMs)
{
    if (process_.state() == QProcess::NotRunning)
        return true;
    process_.terminate();
    // No kill follows a time-out here: false means the site still runs.
    const bool ended = process_.waitForFinished(timeoutMs);
    output_ += process_.readAllStandardOutput() + process_.readAllStandardError();
    return ended;
}

QUrl SiteProcess::url(const QString& path) const
{
    // Joined as text so that a "?" in path starts a query; path needs its leading slash.
    return QUrl(base_.toString() + path);
}
