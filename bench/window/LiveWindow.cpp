// The window over a heavy user's home, in this process, offscreen: how long
// from making the model and the view to the first frame and to the first row
// of project cards; the longest main-thread stall while the window is
// activated (the scene reloads the model each time); and the frame times of
// scrolling the page from top to bottom.
//
//   bench_window_live HOME   (HOME holds .local/share with the projects)

#include "Bench.h"
#include "StallMeter.h"

#include "app/BuildSettings.h"
#include "app/UpdaterSetup.h"
#include "catalogue/Fenn.h"
#include "platform/SystemPlatform.h"
#include "ui/AppMark.h"
#include "ui/FennView.h"
#include "ui/Fonts.h"
#include "ui/ProjectCard.h"
#include "updates/Updater.h"
#include "web/Site.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

using Bench::require;

constexpr int activations = 5;
constexpr int scrollStep = 100; // pixels per frame, a quick wheel

// Runs the event loop until `done` holds, or fails after a minute.
void waitFor(const std::function<bool()>& done, const char* what)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        require(clock.elapsed() < 60000, QStringLiteral("timed out waiting for ") + QString::fromLatin1(what));
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double quantile(std::vector<double> values, double q)
{
    std::sort(values.begin(), values.end());
    return values[std::size_t(q * double(values.size() - 1) + 0.5)];
}

// Notes when the window first paints and when a project card first paints.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QElapsedTimer& clock) : m_clock(clock) { qApp->installEventFilter(this); }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    double frameMs = -1;
    double cardsMs = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            const double now = double(m_clock.nsecsElapsed()) / 1e6;
            if (frameMs < 0)
                frameMs = now;
            if (cardsMs < 0 && qobject_cast<ProjectCard*>(watched))
                cardsMs = now;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QElapsedTimer& m_clock;
};

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return Bench::run("bench_window_live", [&] {
        require(argc == 2, QStringLiteral("usage: bench_window_live HOME"));
        const QString home = QString::fromLocal8Bit(argv[1]);
        Fonts::registerAll(QString(), QStringLiteral(VF_SOURCE_DIR "/Resources"));
        const Places places{.home = home,
                            .applications = home + QStringLiteral("/Applications"),
                            .appSupport = home + QStringLiteral("/.local/share"),
                            .temp = home + QStringLiteral("/tmp")};
        const SystemPlatform platform(places, {});
        QSettings preferences(home + QStringLiteral("/preferences.ini"), QSettings::IniFormat);
        Updater::Setup updates = UpdaterSetup::make(platform.platform(), &preferences);
        updates.startChecking = false; // no site here
        Updater updater(std::move(updates));
        const Site site = BuildSettings::site();

        QElapsedTimer clock;
        clock.start();
        PaintWatch watch(clock);
        Fenn fenn(BuildSettings::catalogue(), platform.workspace(), Fenn::Scanning::onWorkerOnceAsked);
        FennView view(fenn, updater,
                      {.card = {.workspace = platform.workspace(),
                                .resources = QStringLiteral(VF_SOURCE_DIR "/Resources"),
                                .site = site.baseURL,
                                .browse = {}},
                       .header = {.site = site.baseURL, .appSupport = places.appSupport, .icon = AppMark::icon(),
                                  .browse = {}},
                       .alerts = {.appSupport = places.appSupport, .site = site},
                       .arguments = {}});
        view.resize(1100, 780);
        view.show();
        // As the program does: the first scan begins with the first frame.
        waitFor([&] { return watch.frameMs >= 0; }, "the first frame");
        fenn.reload();
        waitFor([&] { return watch.cardsMs >= 0; }, "the first project card");
        const qsizetype projects = fenn.nights().size() + fenn.episodes().size();
        std::printf("in this process, %lld projects, from making the model and the view:\n",
                    static_cast<long long>(projects));
        std::printf("  first painted frame                 %7.1f ms\n", watch.frameMs);
        std::printf("  first row of project cards painted  %7.1f ms\n", watch.cardsMs);
        std::fflush(stdout);
        settle(500); // the pictures on screen decode

        // Activation: the scene reloads the model; the window must keep serving its events.
        int arrived = 0;
        QObject::connect(&fenn, &Fenn::episodesChanged, &fenn, [&arrived] { ++arrived; });
        StallMeter meter(2, {});
        meter.start();
        for (int i = 0; i < activations; ++i) {
            const int before = arrived;
            fenn.reload();
            waitFor([&] { return arrived > before; }, "the reload");
            settle(100); // the view takes the new lists in
        }
        meter.stop();
        std::printf("activation (reload) with the window open, %d times, %zu ticks of a 2 ms timer:\n", activations,
                    meter.ticks());
        std::printf("  longest main-thread stall  %7.1f ms   p99 %.1f ms   (target <= 8 ms)\n", meter.maxMs(),
                    meter.percentileMs(99));
        std::fflush(stdout);

        // Scrolling: one frame per step, from the top to the bottom of the page.
        QScrollBar* bar = view.page().verticalScrollBar();
        bar->setValue(0);
        settle(200);
        std::vector<double> frames;
        for (int value = 0; value <= bar->maximum(); value += scrollStep) {
            QElapsedTimer frame;
            frame.start();
            bar->setValue(value);
            QCoreApplication::processEvents();
            view.repaint();
            frames.push_back(double(frame.nsecsElapsed()) / 1e6);
        }
        require(frames.size() > 10, QStringLiteral("the page doesn't scroll"));
        std::printf("scrolling the page top to bottom, %zu frames of %d px:\n", frames.size(), scrollStep);
        std::printf("  frame time  median %.1f ms   p99 %.1f ms   max %.1f ms   (target p99 <= 16 ms)\n",
                    quantile(frames, 0.5), quantile(frames, 0.99), quantile(frames, 1.0));
    });
}
