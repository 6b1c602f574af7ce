#pragma once

#include "crash/CrashEvent.h"

#include <QRegularExpression>
#include <QString>

// Cuts user and drive names out of everything an event carries before it
// leaves the machine. The macOS roots /Users/<name> and /Volumes/<drive>
// become /Users/~ and /Volumes/~; on Linux the same goes for /home/<name>,
// /root, /media/<user>/<drive> (also under /run) and, whatever its place,
// the home folder it was made with (whatever follows it) and the login name
// wherever it is a whole path component. Each form is also cut with JSON's
// escaped slash (\/home\/anna). The patterns match anywhere in a text;
// scrubbing a scrubbed text changes nothing more. Immutable once made, so the
// sender may use it on any thread.
class Scrub {
public:
    explicit Scrub(const QString& homeFolder = {}, const QString& loginName = {});

    QString text(const QString& text) const;

    // Changes the event in place and returns it; never drops one.
    CrashEvent& event(CrashEvent& event) const;
    CrashEvent& operator()(CrashEvent& e) const { return event(e); }

private:
    // One round of every cut.
    QString once(const QString& text) const;
    std::optional<QString> text(const std::optional<QString>& value) const;
    void frames(QList<CrashEvent::Frame>& frames) const;

    struct Cut {
        QRegularExpression pattern;
        QString replacement;
    };
    QList<Cut> m_home; // plain and escaped
    QRegularExpression m_login;
};
