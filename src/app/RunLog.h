#pragma once

#include <QMutex>
#include <QString>
#include <QtMessageHandler>

class TerminalLine;

// The log of a run: the program's own categories ("varnfenn.*", each step of
// an install and the platform's words behind every failure) go to a file only
// the user can read, and with --verbose to standard error as well. Other
// messages go where Qt would write them. A window may run for weeks, so the
// file starts afresh whenever it outgrows its bound, the older lines kept once
// beside it. Lives as long as the run; one at a time.
class RunLog {
public:
    struct Setup {
        QString file;           // the log file; made on the first line, mode 0600
        bool verbose = false;   // also the program's lines on standard error
        TerminalLine* terminal = nullptr; // standard error; none in a window run
        qint64 keepBytes = 1024 * 1024;   // the bound of the file (and of the one kept beside it)
    };

    explicit RunLog(Setup setup);
    ~RunLog();
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

    // The filter rules a run with this log needs: the steps are info lines.
    static QString rules();
    // $XDG_STATE_HOME/varnfenn/varnfenn.log, ~/.local/state when it isn't set.
    static QString defaultFile();

    // The file, once a line went there; empty before, or when it can't be written.
    QString written() const;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);
    void take(QtMsgType type, const QMessageLogContext& context, const QString& message);
    bool append(const QByteArray& line);
    bool openFile();
    void startAfresh();

    Setup m_setup;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    int m_fd = -1;
    qint64 m_size = 0;
    bool m_failed = false;
};
