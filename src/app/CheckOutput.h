#pragma once

#include "catalogue/Fenn.h"
#include "catalogue/Varn.h"
#include "fennkit/Release.h"
#include "updates/InstallOutcome.h"

#include <QList>
#include <QString>

#include <optional>

// What a check run found, handed to its output as it goes.
struct CheckReport {
    struct App {
        Varn varn;
        std::optional<InstalledApp> installed;
        std::optional<Release> update; // newer than the installed copy, runs on this system
    };
    QString issued; // the update list's stamp
    QList<App> apps;
    std::optional<QString> ownVersion;
    std::optional<Release> ownUpdate;
};

// How the install (or the way back) that the command line asked for ended.
struct InstallReport {
    enum class Way { Install, Revert };

    QString target;
    // The catalogue entry it names; nothing for this program or a target that names nothing.
    std::optional<Varn> app;
    // Nothing: the target names neither an app nor this program.
    std::optional<InstallOutcome> outcome;
    // The version the model lists for the app once the install is over (this
    // program's own for itself).
    std::optional<QString> listed;
    Way way = Way::Install;
};

// Where a check run's results go: lines as they come, or one document at the end.
class CheckOutput {
public:
    virtual ~CheckOutput() = default;

    // The check failed; the run ends after this.
    virtual void problem(const QString& text) = 0;
    virtual void report(const CheckReport& report) = 0;
    virtual void install(const InstallReport& install) = 0;
    // The run is over.
    virtual void finish() {}
};
