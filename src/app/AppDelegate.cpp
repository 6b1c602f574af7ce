#include "app/AppDelegate.h"

#include "app/BuildSettings.h"
#include "app/CheckFeedback.h"
#include "app/CheckJson.h"
#include "app/CheckLines.h"
#include "app/CheckRun.h"
#include "app/ListJson.h"
#include "app/ListRun.h"
#include "app/RunLog.h"
#include "app/TerminalLine.h"
#include "app/UpdaterSetup.h"
#include "app/WindowRun.h"
#include "catalogue/Fenn.h"
#include "crash/CrashReports.h"
#include "platform/EventDispatch.h"
#include "platform/SystemPlatform.h"
#include "updates/Leftovers.h"
#include "updates/Updater.h"

#include "Settings.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSettings>
#include <QTimer>

#include <cstdio>
#include <exception>

namespace {

// A thumbnail that can't be decoded is left out without a word, but Qt's
// image plugins would say why on standard error, which is for our errors.
const QString quietImagePlugins = QStringLiteral("qt.gui.imageio*.warning=false");

// Standard output: the runs' lines and documents.
void write(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void print(const QString& text)
{
    write(text.toUtf8());
}

// Runs the check run to its end and ends the process with its status. Nothing
// thrown may reach the event loop: a fault of the program itself is said on
// standard error and ends the process with status 2, never passed off as a
// result of the check.
QCoro::Task<void> endWith(CheckRun& run, std::optional<QString> target, InstallReport::Way way)
{
    int status = 2;
    try {
        QCoro::Task<int> checking = run.run(std::move(target), way);
        status = co_await checking;
    } catch (const std::exception& error) {
        TerminalLine::standardError().say(QStringLiteral("varnfenn: the check run stopped: ")
                                          + QString::fromUtf8(error.what()));
    } catch (...) {
        TerminalLine::standardError().say(QStringLiteral("varnfenn: the check run stopped."));
    }
    QCoreApplication::exit(status);
}

} // namespace

// Installs whose process died mid-way are finished or undone before any run
// looks at the apps (a few stats when there are none).
void AppDelegate::settleDeadInstalls()
{
    const Places places = BuildSettings::places();
    const SystemPlatform platform(places, {});
    Leftovers(places, platform.platform().trash).clear();
}

int AppDelegate::launch(int& argc, char** argv)
{
    // Before any thread exists: each thread reads it when it is made.
    EventDispatch::preferQts();
    QLoggingCategory::setFilterRules(quietImagePlugins);
    // Before any option is looked at, so a crash anywhere after is reported.
    const QByteArray dsn = BuildSettings::crashReportDSN();
    CrashReports::start(CrashReports::Setup::forThisProcess(argc, argv, dsn.constData(), Settings::extraCA));
    settleDeadInstalls();
    switch (m_options.run()) {
    case LaunchOptions::Run::List:
        return listRun(argc, argv);
    case LaunchOptions::Run::Check:
        return checkRun(argc, argv);
    case LaunchOptions::Run::Window:
        // A snapshot only takes a picture; any other window keeps a log.
        if (!m_options.snapshot)
            QLoggingCategory::setFilterRules(quietImagePlugins + QLatin1Char('\n') + RunLog::rules());
        return WindowRun::run(argc, argv, m_options);
    }
    return 2;
}

int AppDelegate::listRun(int& argc, char** argv)
{
    // Head-less: no display, no widgets, just the model and standard output.
    QCoreApplication app(argc, argv);
    const SystemPlatform platform(BuildSettings::places(), BuildSettings::site().keys);
    const Fenn fenn(BuildSettings::catalogue(), platform.workspace());
    if (m_options.json)
        write(ListJson::document(fenn));
    else
        print(ListRun::report(fenn));
    return 0;
}

int AppDelegate::checkRun(int& argc, char** argv)
{
    // Head-less, like the list run: the check needs the network, not a display.
    QCoreApplication app(argc, argv);
    // Each step of an install goes to the log; before anything is logged.
    QLoggingCategory::setFilterRules(quietImagePlugins + QLatin1Char('\n') + RunLog::rules());
    TerminalLine& terminal = TerminalLine::standardError();
    // Made before the updater, gone after it: everything it logs is kept.
    const RunLog log({RunLog::defaultFile(), m_options.verbose, &terminal});
    const auto logFile = [&log] { return log.written(); };
    const SystemPlatform platform(BuildSettings::places(), BuildSettings::site().keys);
    const auto preferences = UpdaterSetup::preferences();
    Fenn fenn(BuildSettings::catalogue(), platform.workspace());
    Updater::Setup setup = UpdaterSetup::make(platform.platform(), preferences.get());
    const std::optional<QString> ownVersion = setup.own.version;
    Updater updater(std::move(setup));
    CheckLines lines([](const QString& line) { print(line + QLatin1Char('\n')); });
    CheckJson json({[](const QByteArray& document) { write(document); }, logFile});
    CheckFeedback feedback({terminal, m_options.verbose, logFile});
    CheckRun run(fenn, updater, ownVersion, m_options.json ? static_cast<CheckOutput&>(json) : lines, &feedback);
    // The run starts once the event loop turns, after the launch sequence.
    // An install asked for wins over a way back asked for in the same line.
    const bool back = !m_options.install && m_options.revert;
    const std::optional<QString> target = back ? m_options.revert : m_options.install;
    const InstallReport::Way way = back ? InstallReport::Way::Revert : InstallReport::Way::Install;
    QTimer::singleShot(0, &app, [&run, target, way] { endWith(run, target, way); });
    return app.exec();
}
