// Start of the window, from the moment the process is started to its first
// painted frame, beside a minimal Qt window with the same fonts, run in turns
// in one run; then the window on a home with 5,000 projects: its start and
// its peak memory. Offscreen, in temporary homes.

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

constexpr int rounds = 9;

struct Frame {
    double ms = 0;    // start to first frame
    qint64 peakKB = 0;
};

QByteArray jpeg(int seed)
{
    QImage image(640, 360, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 640, 360);
    gradient.setColorAt(0, QColor::fromHsv((seed * 47) % 360, 160, 200));
    gradient.setColorAt(1, QColor(20, 22, 26));
    painter.fillRect(image.rect(), gradient);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("can't write %s", qPrintable(path));
}

// 4,000 nights of Orvane with thumbnails inside, 1,000 episodes of Lunavo beside theirs.
void fill(const QString& share)
{
    QList<QByteArray> thumbs;
    for (int i = 0; i < 8; ++i)
        thumbs.append(jpeg(i));
    for (int i = 0; i < 4000; ++i) {
        write(share + QStringLiteral("/Orvane/Projects/night-%1.meta.json").arg(i),
              R"({"id":"night-)" + QByteArray::number(i) + R"(","name":"Night )" + QByteArray::number(i)
                  + R"(","modified":)" + QByteArray::number(1700000000000LL + i * 1000LL)
                  + R"(,"stats":{"cameras":3,"durationSec":3600.5,"bpm":126},"thumb":"data:image/jpeg;base64,)"
                  + thumbs[i % 8].toBase64() + "\"}");
    }
    for (int i = 0; i < 1000; ++i) {
        write(share + QStringLiteral("/Lunavo/Projects/ep-%1.lunavo").arg(i),
              R"({"id":"ep-)" + QByteArray::number(i) + R"(","name":"Episode )" + QByteArray::number(i)
                  + R"(","folder":"/srv/shows/ep-)" + QByteArray::number(i) + R"(","modified":"2025-03-01T18:30:00Z"})");
        write(share + QStringLiteral("/Lunavo/Projects/ep-%1.jpg").arg(i), thumbs[i % 8]);
    }
}

Frame measure(const QString& program, const QStringList& arguments, const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("VARNFENN_SYSTEM_APPLICATIONS"), home + QStringLiteral("/Applications"));
    env.insert(QStringLiteral("VARNFENN_FIRST_FRAME"), QStringLiteral("quit"));
    QProcess process;
    process.setProcessEnvironment(env);
    const auto started = std::chrono::steady_clock::now().time_since_epoch();
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        qFatal("%s did not finish", qPrintable(program));
    for (const QByteArray& line : process.readAllStandardError().split('\n')) {
        if (!line.startsWith("first-frame "))
            continue;
        const QList<QByteArray> fields = line.split(' ');
        const qint64 frame = fields.value(1).toLongLong();
        return {double(frame - std::chrono::nanoseconds(started).count()) / 1e6, fields.value(2).toLongLong()};
    }
    qFatal("%s reported no frame", qPrintable(program));
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString varnfenn = QStringLiteral(VF_VARNFENN);
    const QString minimal = QStringLiteral(VF_MINIMAL);
    QTemporaryDir empty;
    QTemporaryDir busy;
    QDir().mkpath(empty.path() + QStringLiteral("/Applications"));
    QDir().mkpath(busy.path() + QStringLiteral("/Applications"));
    std::printf("generating 5,000 projects (4,000 nights, 1,000 episodes, 640x360 JPEG thumbnails)...\n");
    fill(busy.path() + QStringLiteral("/.local/share"));

    // One of each first, so every later run starts from a warm page cache.
    measure(minimal, {}, empty.path());
    measure(varnfenn, {}, empty.path());
    measure(varnfenn, {}, busy.path());

    QList<double> base, window, loaded;
    qint64 basePeak = 0, windowPeak = 0, loadedPeak = 0;
    for (int i = 0; i < rounds; ++i) {
        const Frame b = measure(minimal, {}, empty.path());
        const Frame w = measure(varnfenn, {}, empty.path());
        const Frame l = measure(varnfenn, {}, busy.path());
        base.append(b.ms);
        window.append(w.ms);
        loaded.append(l.ms);
        basePeak = std::max(basePeak, b.peakKB);
        windowPeak = std::max(windowPeak, w.peakKB);
        loadedPeak = std::max(loadedPeak, l.peakKB);
    }
    const double b = median(base), w = median(window), l = median(loaded);
    std::printf("start to first painted frame, median of %d, offscreen:\n", rounds);
    std::printf("  minimal Qt window, same fonts   %7.1f ms   peak %6lld kB\n", b, basePeak);
    std::printf("  Varn Fenn, no projects          %7.1f ms   peak %6lld kB   %.2fx minimal (target <= 1.3x)\n", w,
                windowPeak, w / b);
    std::printf("  Varn Fenn, 5,000 projects       %7.1f ms   peak %6lld kB   %.2fx minimal\n", l, loadedPeak, l / b);
    return 0;
}
