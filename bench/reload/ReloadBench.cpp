// Reload of the window's model on a heavy user's home: 2,000 nights with
// 1280x720 JPEG thumbnails embedded as Base64 and 500 episodes with JPEG files.
// Prints the time per project and the memory the model holds per project,
// beside a baseline that only reads the same files.

#include "catalogue/Fenn.h"
#include "platform/linux/LinuxWorkspace.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <malloc.h>

#include <cstdio>

namespace {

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
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("can't write %s", qPrintable(path));
}

size_t heapInUse()
{
    malloc_trim(0);
    return mallinfo2().uordblks;
}

double readEverything(const QString& folder)
{
    QElapsedTimer timer;
    timer.start();
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            total += file.readAll().size();
    }
    if (total == 0)
        qFatal("nothing read");
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const Places places{.home = dir.path(), .applications = dir.filePath(QStringLiteral("Applications")),
                        .appSupport = dir.filePath(QStringLiteral("share")), .temp = dir.path()};
    const QString nights = places.appSupport + QStringLiteral("/Orvane/Projects");
    const QString episodes = places.appSupport + QStringLiteral("/Lunavo/Projects");
    QDir().mkpath(nights);
    QDir().mkpath(episodes);

    std::printf("generating %d nights and %d episodes…\n", nightCount, episodeCount);
    QList<QByteArray> thumbs;
    qint64 thumbBytes = 0;
    for (int i = 0; i < variants; ++i)
        thumbs.append(thumbnail(i));
    for (int i = 0; i < nightCount; ++i) {
        const QByteArray& thumb = thumbs[i % variants];
        thumbBytes += thumb.size();
        write(nights + QStringLiteral("/night-%1.meta.json").arg(i),
              R"({"id":"night-)" + QByteArray::number(i) + R"(","name":"Night )" + QByteArray::number(i)
                  + R"(","modified":)" + QByteArray::number(1700000000000LL + i * 1000LL)
                  + R"(,"stats":{"cameras":3,"durationSec":3600.5,"bpm":126},"thumb":"data:image/jpeg;base64,)"
                  + thumb.toBase64() + "\"}");
    }
    for (int i = 0; i < episodeCount; ++i) {
        const QByteArray& thumb = thumbs[i % variants];
        thumbBytes += thumb.size();
        write(episodes + QStringLiteral("/ep-%1.lunavo").arg(i),
              R"({"id":"ep-)" + QByteArray::number(i) + R"(","name":"Episode )" + QByteArray::number(i)
                  + R"(","folder":"/Volumes/Show Drive/ep-)" + QByteArray::number(i)
                  + R"(","modified":"2025-03-01T18:30:00Z"})");
        write(episodes + QStringLiteral("/ep-%1.jpg").arg(i), thumb);
    }
    const int projects = nightCount + episodeCount;
    const double thumbAverage = double(thumbBytes) / projects;

    readEverything(places.appSupport); // warm the page cache for both runs
    double baseline = 1e300;
    for (int i = 0; i < rounds; ++i)
        baseline = std::min(baseline, readEverything(places.appSupport));

    const LinuxWorkspace workspace(places);
    const QList<Varn> catalogue = Varn::all({});
    const size_t before = heapInUse();
    Fenn fenn(catalogue, workspace);
    const size_t after = heapInUse();
    if (fenn.nights().size() != nightCount || fenn.episodes().size() != episodeCount || !fenn.nights()[0].hasThumb())
        qFatal("the model didn't read every project");

    double reload = 1e300;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        fenn.reload();
        reload = std::min(reload, timer.nsecsElapsed() / 1e6);
    }

    const double held = double(after - before) / projects;
    std::printf("projects                 %d (average encoded thumbnail %.0f bytes)\n", projects, thumbAverage);
    std::printf("baseline: read the files %8.1f ms  %6.3f ms/project\n", baseline, baseline / projects);
    std::printf("Fenn::reload()           %8.1f ms  %6.3f ms/project  (%.2fx baseline; target <= 0.5 ms/project)\n",
                reload, reload / projects, reload / baseline);
    std::printf("memory held by the model %8.0f bytes/project = thumbnail + %.0f bytes (target <= thumbnail + 4096)\n",
                held, held - thumbAverage);
    return 0;
}
