#pragma once

#include <QList>
#include <QSet>
#include <QString>

// The applications running now, by bundle identifier, and the polite way to
// ask one to quit (as if the user chose Quit; never a forced end).
class RunningApps {
public:
    struct App {
        qint64 pid = 0;
        QString bundleID;
        QString bundlePath;
        bool operator==(const App&) const = default;
    };

    virtual ~RunningApps() = default;
    // Every running app whose bundle identifier is one of the given ones.
    virtual QList<App> running(const QSet<QString>& bundleIDs) const = 0;
    // Asks the app to quit; returns whether the request could be delivered.
    virtual bool requestQuit(const App& app) const = 0;
};
