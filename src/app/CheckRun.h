#pragma once

#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

class Fenn;
class Updater;

// The head-less check run: checks the update list, reports every app and Varn
// Fenn itself, installs the one target when asked, and gives the process's
// exit status. The model and the updater belong to this run only.
class CheckRun {
public:
    using Print = std::function<void(const QString& line)>;

    // ownVersion: this program's short version string, when its bundle has one.
    CheckRun(Fenn& fenn, Updater& updater, std::optional<QString> ownVersion, Print print);

    // The exit status: 1 when the check found a problem, else 0.
    QCoro::Task<int> run(std::optional<QString> target);

private:
    void report();
    QCoro::Task<void> installApp(const QString& id);
    QCoro::Task<void> installSelf();

    Fenn& m_fenn;
    Updater& m_updater;
    std::optional<QString> m_ownVersion;
    Print m_print;
};
