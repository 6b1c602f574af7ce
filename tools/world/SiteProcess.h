#pragma once

#include <QProcess>
#include <QStringList>
#include <QUrl>

// One fenn-site process serving a folder on a free loopback port, with the
// TEST-ONLY certificate. Ended (by its own pid, through QProcess) when this
// object goes, and by the kernel when the test process dies first, so a
// failing test never leaves a server behind.
class SiteProcess {
public:
    explicit SiteProcess(const QString& root, const QStringList& extraArguments = {});
    ~SiteProcess();
    SiteProcess(const SiteProcess&) = delete;
    SiteProcess& operator=(const SiteProcess&) = delete;

    // Starts the site and waits for its "listening" line; false when it ended
    // or stayed silent instead (see exitCode() and output()).
    bool start(int timeoutMs = 10000);
    // SIGTERM, then waits; true when it ended by itself within the time.
    bool stop(int timeoutMs = 5000);

    int port() const { return base_.port(); }
    // The address it printed, with `path` (which may carry a query) appended.
    QUrl url(const QString& path) const;
    QUrl base() const { return base_; }
    int exitCode() const { return process_.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return process_.exitStatus(); }
    QByteArray output() const { return output_; }

    // The certificate files the site is started with.
    static QString tlsFile(const QString& name);
    // One of them, read (an empty array when it cannot be).
    static QByteArray tlsPem(const QString& name);

private:
    QProcess process_;
    QStringList arguments_;
    QByteArray output_;
    QUrl base_;
};
