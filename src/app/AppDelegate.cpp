#include "app/AppDelegate.h"

#include "app/BuildSettings.h"
#include "app/CheckRun.h"
#include "app/ListRun.h"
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

void print(const QString& text, FILE* stream = stdout)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

// Runs the check run to its end and ends the process with its status. Nothing
// thrown may reach the event loop: a fault of the program itself is said on
// standard error and ends the process with status 2, never passed off as a
// result of the check.
QCoro::Task<void> endWith(CheckRun& run, std::optional<QString> target)
{
    int status = 2;
    try {
        QCoro::Task<int> checking = run.run(std::move(target));
        status = co_await checking;
    } catch (const std::exception& error) {
        print(QStringLiteral("varnfenn: the check run stopped: ") + QString::fromUtf8(error.what()) + QLatin1Char('\n'),
              stderr);
    } catch (...) {
        print(QStringLiteral("varnfenn: the check run stopped.\n"), stderr);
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
    // A thumbnail that can't be decoded is left out without a word, but Qt's
    // image plugins would say why on standard error, which is for our errors.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*.warning=false"));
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
    print(ListRun::report(fenn));
    return 0;
}

int AppDelegate::checkRun(int& argc, char** argv)
{
    // Head-less, like the list run: the check needs the network, not a display.
    QCoreApplication app(argc, argv);
    const SystemPlatform platform(BuildSettings::places(), BuildSettings::site().keys);
    const auto preferences = UpdaterSetup::preferences();
    Fenn fenn(BuildSettings::catalogue(), platform.workspace());
    Updater::Setup setup = UpdaterSetup::make(platform.platform(), preferences.get());
    const std::optional<QString> ownVersion = setup.own.version;
    Updater updater(std::move(setup));
    CheckRun run(fenn, updater, ownVersion, [](const QString& line) { print(line + QLatin1Char('\n')); });
    // The run starts once the event loop turns, after the launch sequence.
    QTimer::singleShot(0, &app, [this, &run] { endWith(run, m_options.install); });
    return app.exec();
}
