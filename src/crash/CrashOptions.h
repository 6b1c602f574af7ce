#pragma once

#include "crash/CrashEvent.h"

#include <QByteArray>
#include <QString>

#include <functional>

// What the client is started with. The defaults are those of the service's
// usual clients, so whoever starts ours states every privacy choice on purpose.
struct CrashOptions {
    QString dsn;
    QString release;
    // On: events carry the user's address ("{{auto}}") and the machine's name.
    bool sendDefaultPii = false;
    // This client records no breadcrumbs, sessions, failed requests or network
    // spans whatever these say; they are kept so the policy stays explicit.
    int maxBreadcrumbs = 100;
    bool enableAutoSessionTracking = true;
    bool enableCaptureFailedRequests = true;
    bool enableNetworkBreadcrumbs = true;
    bool enableNetworkTracking = true;
    // Runs on every event before it is queued, on any thread; must keep no state.
    std::function<CrashEvent&(CrashEvent&)> beforeSend;

    // Not the service's options: where events wait, and whom to trust.
    QString queueFolder;
    QByteArray extraCaPem; // a CA trusted besides the system's (test builds)
    bool captureCrashes = true;
};
