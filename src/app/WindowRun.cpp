#include "app/WindowRun.h"

#include "app/BuildSettings.h"
#include "app/FirstFrame.h"
#include "app/RunLog.h"
#include "app/SingleInstance.h"
#include "app/SnapshotRun.h"
#include "app/VarnFennApp.h"
#include "ui/FennWindow.h"
#include "ui/ModalAlert.h"

#include "Settings.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

constexpr auto beginAtLatest = std::chrono::seconds(3);

// Development builds only: the end-to-end tests answer the alerts and read
// what they asked; the benchmark times the first frame with what this returns.
std::function<void()> developmentHooks()
{
    if constexpr (!Settings::devOverrides)
        return {};
    const QString answer = qEnvironmentVariable("VARNFENN_ALERT_ANSWER");
    const QString log = qEnvironmentVariable("VARNFENN_ALERT_LOG");
    if (!answer.isEmpty()) {
        ModalAlert::setAnswerer([answer, log](const ModalAlert::Question& question) {
            QFile file(log);
            if (!log.isEmpty() && file.open(QIODevice::Append))
                file.write((question.text + QLatin1Char('\n') + question.informative + QLatin1Char('\n')).toUtf8());
            return int(question.buttons.indexOf(answer));
        });
    }
    const QString frame = qEnvironmentVariable("VARNFENN_FIRST_FRAME");
    if (frame.isEmpty())
        return {};
    const bool quit = frame == QStringLiteral("quit");
    return [quit] { FirstFrame::report(quit); };
}

} // namespace

namespace WindowRun {

QStringList links(const QStringList& arguments)
{
    QStringList found;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument.startsWith(QStringLiteral("--")))
            continue;
        if (const auto link = SingleInstance::acceptLine(argument.toUtf8()))
            found.append(*link);
    }
    return found;
}

int run(int& argc, char** argv, const LaunchOptions& options)
{
    QApplication app(argc, argv);
    const QStringList given = links(QCoreApplication::arguments());

    // A snapshot is a picture of its own window, never a message to another.
    SingleInstance instance;
    if (!options.snapshot) {
        const QString name = SingleInstance::name(BuildSettings::places().appSupport);
        if (SingleInstance::handOver(name, given))
            return 0;
        // Another launch may have won the name a moment ago.
        if (!instance.listen(name) && SingleInstance::handOver(name, given))
            return 0;
    }

    // Made before the updater, gone after it: the steps of every install and
    // the platform's words behind every failure stay in the user's state folder.
    std::unique_ptr<RunLog> log;
    if (!options.snapshot)
        log = std::make_unique<RunLog>(RunLog::Setup{RunLog::defaultFile()});
    VarnFennApp scene;
    FennWindow& window = scene.window();
    QObject::connect(&instance, &SingleInstance::linkReceived, &scene, &VarnFennApp::open);
    QObject::connect(&instance, &SingleInstance::showRequested, &window, [&window] {
        if (window.isMinimized())
            window.showNormal();
        window.raise();
        window.activateWindow();
    });
    // Quitting ends the program as closing its last window does, sheets and alerts included.
    QObject::connect(&window, &FennWindow::quitRequested, qApp, &QApplication::closeAllWindows);
    const std::function<void()> markFrame = developmentHooks();
    // The mark first: the frame is on the screen already, and the check's
    // first request (the TLS back end loaded) is no part of it.
    const FirstFrame firstFrame(&window, [&scene, &markFrame] {
        if (markFrame)
            markFrame();
        scene.beginWork();
    });
    // A window that is never painted (hidden at its start) scans and checks all the same.
    QTimer::singleShot(beginAtLatest, &scene, [&scene] { scene.beginWork(); });

    window.show();
    window.raise();
    window.activateWindow();

    std::unique_ptr<SnapshotRun> snapshot;
    if (options.snapshot) {
        snapshot = std::make_unique<SnapshotRun>(*options.snapshot, options.snapshotSize());
        snapshot->start();
    }
    // Once the launch is done; never in a snapshot, which only takes a picture.
    if (!options.snapshot) {
        QTimer::singleShot(0, &scene, [&scene] { scene.offerMove(); });
        scene.registerSelf();
    }
    // The links of this launch, once the window is up.
    QTimer::singleShot(0, &scene, [&scene, given] {
        for (const QString& link : given)
            scene.open(link);
    });
    return app.exec();
}

} // namespace WindowRun
