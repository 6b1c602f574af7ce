#pragma once

#include "crash/CrashClient.h"
#include "crash/CrashOptions.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

// Crash and error reporting for this process: whether it runs at all, the
// client's options, and the scrub every event passes before it leaves.
namespace CrashReports {

// What start() decides with: everything comes in as a value.
struct Setup {
    QStringList arguments; // the program path included
    QProcessEnvironment environment;
    QString dsn;
    std::optional<QString> version;  // the own bundle's short version string
    std::optional<QString> bundleID; // the own bundle's identifier
    QString homeFolder;
    QString loginName; // cut wherever it is a path component
    QString queueFolder;
    QByteArray extraCaPem;

    // This process: its arguments and environment, the bundle around the
    // executable, the home folder and login name, the queue under the user's
    // cache folder.
    static Setup forThisProcess(int argc, char** argv, const char* dsn, const char* extraCaPem);
};

enum class Decision { Off, On, OnWithTest };

// Off when an argument begins with "--" and OV_REPORT is not exactly "1";
// with the test event when OV_REPORT_TEST is exactly "1".
Decision decide(const QStringList& arguments, const QProcessEnvironment& environment);

// "varnfenn@" and the version, or "dev" without one.
QString release(const std::optional<QString>& version);
// The test event's text: "GlitchTip test from <bundle id or dev> <home>/x".
QString testMessage(const std::optional<QString>& bundleID, const QString& homeFolder);
// The options the client starts with (set in the order the policy lists them).
CrashOptions options(const Setup& setup);

// Called first at launch. Starts the client unless decide() says Off; with
// the test event it waits up to 5 seconds for it to be sent. Returns the
// running client, or nothing; it lives until the process ends (or until
// the next start(), which replaces it). Never throws, never delays the launch
// otherwise: every send happens on the client's own thread.
CrashClient* start(const Setup& setup);

} // namespace CrashReports
