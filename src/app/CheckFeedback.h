#pragma once

#include "app/ProgressText.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QString>

#include <functional>

class TerminalLine;
class Updater;
struct InstallFailed;

// What a check run tells a person on standard error while it works: the
// progress line (on a terminal only), and after a failed install why it
// failed and where the log is.
class CheckFeedback {
public:
    struct Setup {
        TerminalLine& terminal;
        // The log's lines are on standard error already: no note needed.
        bool verbose = false;
        // Where the log file is; empty when there is none.
        std::function<QString()> logFile;
    };

    explicit CheckFeedback(Setup setup);
    ~CheckFeedback();
    CheckFeedback(const CheckFeedback&) = delete;
    CheckFeedback& operator=(const CheckFeedback&) = delete;

    // The update list is being fetched and checked.
    void checking();
    // Follows the app's job: its steps, and its bytes of the release's size.
    void installing(Updater& updater, const QString& id, qint64 size);
    // The progress line goes; the job is no longer followed.
    void clear();
    // The one line after a failed install, unless verbose.
    void failed(const QString& name, const InstallFailed& failure);
    // The same after a failed way back.
    void failedGoingBack(const QString& name, const InstallFailed& failure);

private:
    void say(const QString& what, const InstallFailed& failure);
    void follow(const Updater& updater, const QString& id, qint64 size);

    Setup m_setup;
    ProgressText m_line;
    QElapsedTimer m_clock;
    QString m_step;
    QMetaObject::Connection m_following;
};
