// Reload of the window's model on a heavy user's home: 2,000 nights with
// 1280x720 JPEG thumbnails embedded as Base64 and 500 episodes with JPEG files.
// Prints the time per project and the memory the model holds per project,
// beside a baseline that only reads the same files.

#include "Bench.h"
#include "BenchClock.h"
#include "ProjectFiles.h"
#include "Scratch.h"

#include "catalogue/Fenn.h"
#include "platform/linux/LinuxWorkspace.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <memory>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>

#include <ctime>

#include <cstdio>

namespace {

using Bench::require;

constexpr int nightCount = 2000;
constexpr int episodeCount = 500;
constexpr int variants = 8;
constexpr int rounds = 5;

// A picture with edges and noise, so the JPEG has a realistic size.
QByteArray thumbnail(int seed)
{
    QImage image(1280, 720, QImage::Format_RGB32);
    QRandomGenerator random(quint32(seed + 1));
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 1280, 720);
    gradient.setColorAt(0, QColor::fromHsv((seed * 45) % 360, 160, 200));
    gradient.setColorAt(1, QColor(20, 22, 26));
    painter.fillRect(image.rect(), gradient);
    for (int i = 0; i < 400; ++i) {
        painter.setPen(QColor::fromRgb(random.generate()));
        painter.drawLine(random.bounded(1280), random.bounded(720), random.bounded(1280), random.bounded(720));
    }
    painter.end();
    return ProjectFiles::jpeg(image);
}

size_t heapInUse()
{
    malloc_trim(0);
    return mallinfo2().uordblks;
}

void readEverything(const QString& folder)
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            total += file.readAll().size();
    }
    require(total > 0, QStringLiteral("nothing read"));
}

// Gives every file and folder under the folder the time `seconds` ago.
void ageEverything(const QString& folder, int seconds)
{
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QStringList paths{folder};
    while (it.hasNext())
        paths.append(it.next());
    timespec then {};
    clock_gettime(CLOCK_REALTIME, &then);
    then.tv_sec -= seconds;
    const timespec times[2] = {then, then};
    for (const QString& path : std::as_const(paths)) {
        // Folders too: a folder's own time says whether it needs listing again.
        require(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0,
                QStringLiteral("can't age ") + path);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Thumbnails are drawn with text; no display is needed for that.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return Bench::run("bench_reload", [&] {
        const Scratch scratch(QDir::tempPath(), QStringLiteral("reload"));
        const Places places{.home = scratch.path(),
                            .applications = scratch.path(QStringLiteral("Applications")),
                            .appSupport = scratch.path(QStringLiteral("share")),
                            .temp = scratch.path()};
        const QString nights = places.appSupport + QStringLiteral("/Orvane/Projects");
        const QString episodes = places.appSupport + QStringLiteral("/Lunavo/Projects");

        std::printf("generating %d nights and %d episodes…\n", nightCount, episodeCount);
        QList<QByteArray> thumbs;
        qint64 thumbBytes = 0;
        for (int i = 0; i < variants; ++i)
            thumbs.append(thumbnail(i));
        for (int i = 0; i < nightCount; ++i) {
            const QByteArray& thumb = thumbs[i % variants];
            thumbBytes += thumb.size();
            ProjectFiles::night(nights, i, thumb);
        }
        for (int i = 0; i < episodeCount; ++i) {
            const QByteArray& thumb = thumbs[i % variants];
            thumbBytes += thumb.size();
            ProjectFiles::episode(episodes, i, thumb, "/Volumes/Show Drive");
        }
        const int projects = nightCount + episodeCount;
        const double thumbAverage = double(thumbBytes) / projects;

        // A user's files were written before this session, not a moment ago:
        // files this fresh are read at every reload, in case a write in the
        // same tick of the file system's clock left their stamps as they were.
        ageEverything(places.appSupport, 3600);
        readEverything(places.appSupport); // warm the page cache for both runs
        const double baseline = BenchClock::bestSeconds(rounds, [&] { readEverything(places.appSupport); }) * 1e3;

        const LinuxWorkspace workspace(places);
        const QList<Varn> catalogue = Varn::all({});
        const size_t before = heapInUse();
        // As the window has it: scans on a worker, each done when the last
        // of its three lists has been announced on this thread.
        std::unique_ptr<Fenn> fenn;
        int arrived = 0;
        const auto waitFor = [&](int before) {
            while (arrived == before)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        };
        double firstCpu = 0;
        const double first = BenchClock::seconds([&] {
            firstCpu = BenchClock::cpuSeconds([&] {
                fenn = std::make_unique<Fenn>(catalogue, workspace, Fenn::Scanning::onWorker);
                QObject::connect(fenn.get(), &Fenn::episodesChanged, fenn.get(), [&arrived] { ++arrived; });
                waitFor(0);
            }) * 1e3;
        }) * 1e3;
        const size_t after = heapInUse();
        require(fenn->nights().size() == nightCount && fenn->episodes().size() == episodeCount
                    && fenn->nights()[0].hasThumb(),
                QStringLiteral("the model didn't read every project"));

        const auto reloadAndWait = [&] {
            const int before = arrived;
            fenn->reload();
            waitFor(before);
        };
        const double unchanged = BenchClock::bestSeconds(rounds, reloadAndWait) * 1e3;
        const double unchangedCpu = BenchClock::bestCpuSeconds(rounds, reloadAndWait) * 1e3;
        int edits = 0;
        const auto editAndReload = [&] {
            // Another picture in another night each round; the write is timed too, a small part.
            const int i = edits++;
            ProjectFiles::night(nights, i % nightCount, thumbs[(i + 1) % variants]);
            reloadAndWait();
        };
        const double oneChanged = BenchClock::bestSeconds(rounds, editAndReload) * 1e3;
        const double oneChangedCpu = BenchClock::bestCpuSeconds(rounds, editAndReload) * 1e3;
        require(fenn->nights().size() == nightCount, QStringLiteral("a reload lost nights"));
        // Every file stamped anew, so the reload reads them all, as a first
        // scan does, but into memory the process has had before: the figure
        // to hold beside a scan that read everything at every reload.
        double everyFile = 1e300;
        for (int round = 0; round < rounds; ++round) {
            ageEverything(places.appSupport, 7200 + round);
            everyFile = std::min(everyFile, BenchClock::seconds(reloadAndWait) * 1e3);
        }
        require(fenn->nights().size() == nightCount && fenn->episodes().size() == episodeCount,
                QStringLiteral("a reload of every file lost projects"));

        const double held = double(after - before) / projects;
        std::printf("projects                 %d (average encoded thumbnail %.0f bytes)\n", projects, thumbAverage);
        std::printf("baseline: read the files %8.1f ms  %6.3f ms/project\n", baseline, baseline / projects);
        std::printf("first scan (new model)   %8.1f ms  %6.3f ms/project  (%.2fx baseline)  processor time %.1f ms\n",
                    first, first / projects, first / baseline, firstCpu);
        std::printf("reload, every file changed %6.1f ms  %6.3f ms/project\n", everyFile, everyFile / projects);
        std::printf("reload, nothing changed  %8.1f ms  (target <= 10 ms)  processor time %.1f ms\n", unchanged,
                    unchangedCpu);
        std::printf("reload, one night edited %8.1f ms  (target <= 15 ms)  processor time %.1f ms\n", oneChanged,
                    oneChangedCpu);
        std::printf(
            "memory held by the model %8.0f bytes/project = thumbnail + %.0f bytes (target <= thumbnail + 4096)\n",
            held, held - thumbAverage);
    });
}
