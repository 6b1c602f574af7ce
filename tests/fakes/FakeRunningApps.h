#pragma once

#include "platform/RunningApps.h"

// Running apps the test lists; a copy asked to quit goes away after a given
// number of further looks (never, with -1), like an app that first asks the
// user to save.
class FakeRunningApps final : public RunningApps {
public:
    mutable QList<App> apps;
    int quitsAfterPolls = 0;
    mutable QList<App> quitRequests;
    mutable int polls = 0;

    QList<App> running(const QSet<QString>& bundleIDs) const override
    {
        ++polls;
        if (!quitRequests.isEmpty() && quitsAfterPolls >= 0 && m_pollsSinceQuit++ >= quitsAfterPolls)
            apps.clear();
        QList<App> found;
        for (const App& app : apps) {
            if (bundleIDs.contains(app.bundleID))
                found.append(app);
        }
        return found;
    }

    bool requestQuit(const App& app) const override
    {
        quitRequests.append(app);
        return true;
    }

private:
    mutable int m_pollsSinceQuit = 0;
};
