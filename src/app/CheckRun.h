#pragma once

#include "app/CheckOutput.h"

#include <QString>

#include <QCoroTask>

#include <optional>

class CheckFeedback;
class CheckOutput;
class Fenn;
class Updater;

// The head-less check run: checks the update list, reports every app and Varn
// Fenn itself, installs the one target when asked, and gives the process's
// exit status. The model and the updater belong to this run only.
class CheckRun {
public:
    // ownVersion: this program's short version string, when its bundle has one.
    // feedback: progress and failure notes on standard error, when wanted.
    CheckRun(Fenn& fenn, Updater& updater, std::optional<QString> ownVersion, CheckOutput& output,
             CheckFeedback* feedback = nullptr);

    // The exit status: 1 when the check found a problem, else 0. way: what
    // to do with the target, install it or go back to its earlier copy.
    QCoro::Task<int> run(std::optional<QString> target, InstallReport::Way way = InstallReport::Way::Install);

private:
    QCoro::Task<int> steps(std::optional<QString> target, InstallReport::Way way);
    void report();
    QCoro::Task<void> installApp(const QString& id);
    QCoro::Task<void> installSelf();
    QCoro::Task<void> revertApp(const QString& id);
    QCoro::Task<void> revertSelf();
    void ended(const QString& name, const InstallOutcome& outcome, InstallReport::Way way) const;
    std::optional<QString> listedVersion(const QString& id) const;

    Fenn& m_fenn;
    Updater& m_updater;
    std::optional<QString> m_ownVersion;
    CheckOutput& m_output;
    CheckFeedback* m_feedback;
};
