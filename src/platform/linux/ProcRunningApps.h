#pragma once

#include "platform/RunningApps.h"

// Running apps on Linux: the processes of this user whose executable lies in
// "X.app/Contents/MacOS/" (directly, or as the script an interpreter runs),
// named by that bundle's Info.plist. The polite quit is SIGTERM. Given a
// folder, only bundles inside it count (Places::runningAppsWithin).
class ProcRunningApps final : public RunningApps {
public:
    explicit ProcRunningApps(const QString& within = {}, QString procRoot = QStringLiteral("/proc"));

    QList<App> running(const QSet<QString>& bundleIDs) const override;
    bool requestQuit(const App& app) const override;

private:
    // The app a process runs, or nothing (bundleID empty) when it runs none.
    App appOf(qint64 pid) const;
    bool inScope(const QString& bundle) const;

    QString m_within; // with a "/" after it; empty: every folder
    QString m_proc;
};
