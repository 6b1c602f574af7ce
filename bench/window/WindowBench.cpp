// Start of the window, from the moment the process is started to its first
// painted frame, beside a minimal Qt window with the same fonts, run in turns
// in one run; then the window on a home with 5,000 projects: its start and
// its peak memory. Offscreen, in temporary homes.

#include "Bench.h"
#include "BenchHome.h"
#include "ProjectFiles.h"
#include "Scratch.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSslConfiguration>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace {

using Bench::require;

// The machine's noise moves single starts by tens of percent: many rounds,
// each pairing the two starts, and the median of those pairs.
constexpr int rounds = 25;

struct Frame {
    double ms = 0;    // start to first frame
    qint64 peakKB = 0;
};

QByteArray thumbnail(int seed)
{
    QImage image(640, 360, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 640, 360);
    gradient.setColorAt(0, QColor::fromHsv((seed * 47) % 360, 160, 200));
    gradient.setColorAt(1, QColor(20, 22, 26));
    painter.fillRect(image.rect(), gradient);
    painter.end();
    return ProjectFiles::jpeg(image);
}

// 4,000 nights of Orvane with thumbnails inside, 1,000 episodes of Lunavo beside theirs.
void fill(const QString& share)
{
    QList<QByteArray> thumbs;
    for (int i = 0; i < 8; ++i)
        thumbs.append(thumbnail(i));
    for (int i = 0; i < 4000; ++i)
        ProjectFiles::night(share + QStringLiteral("/Orvane/Projects"), i, thumbs[i % 8]);
    for (int i = 0; i < 1000; ++i)
        ProjectFiles::episode(share + QStringLiteral("/Lunavo/Projects"), i, thumbs[i % 8], "/srv/shows");
}

// The program's start to the first frame it reports on standard error (on the
// monotonic clock it shares with this process), and its peak memory.
Frame measure(const QString& program, const QString& home)
{
    QProcessEnvironment env = BenchHome::environment(home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VARNFENN_SYSTEM_APPLICATIONS"), home + QStringLiteral("/Applications"));
    env.insert(QStringLiteral("VARNFENN_FIRST_FRAME"), QStringLiteral("quit"));
    QProcess process;
    process.setProcessEnvironment(env);
    const auto started = std::chrono::steady_clock::now().time_since_epoch();
    process.start(program);
    require(process.waitForFinished(60000), program + QStringLiteral(" did not finish"));
    for (const QByteArray& line : process.readAllStandardError().split('\n')) {
        if (!line.startsWith("first-frame "))
            continue;
        const QList<QByteArray> fields = line.split(' ');
        const qint64 frame = fields.value(1).toLongLong();
        return {double(frame - std::chrono::nanoseconds(started).count()) / 1e6, fields.value(2).toLongLong()};
    }
    throw std::runtime_error(qPrintable(program + QStringLiteral(" reported no frame")));
}

double quantile(QList<double> values, double q)
{
    std::sort(values.begin(), values.end());
    return values[qsizetype(q * double(values.size() - 1) + 0.5)];
}

double median(const QList<double>& values)
{
    return quantile(values, 0.5);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return Bench::run("bench_window", [&] {
        const QString varnfenn = QStringLiteral(VF_VARNFENN);
        const QString minimal = QStringLiteral(VF_MINIMAL);
        const Scratch empty(QDir::tempPath(), QStringLiteral("window-empty"));
        const Scratch busy(QDir::tempPath(), QStringLiteral("window-busy"));
        QDir().mkpath(empty.path(QStringLiteral("Applications")));
        QDir().mkpath(busy.path(QStringLiteral("Applications")));
        std::printf("generating 5,000 projects (4,000 nights, 1,000 episodes, 640x360 JPEG thumbnails)...\n");
        fill(busy.path(QStringLiteral(".local/share")));

        // One of each first, so every later run starts from a warm page cache.
        measure(minimal, empty.path());
        measure(varnfenn, empty.path());
        measure(varnfenn, busy.path());

        QList<double> base, window, loaded, ratios;
        qint64 basePeak = 0, windowPeak = 0, loadedPeak = 0;
        for (int i = 0; i < rounds; ++i) {
            const Frame b = measure(minimal, empty.path());
            const Frame w = measure(varnfenn, empty.path());
            const Frame l = measure(varnfenn, busy.path());
            base.append(b.ms);
            window.append(w.ms);
            loaded.append(l.ms);
            ratios.append(w.ms / b.ms);
            basePeak = std::max(basePeak, b.peakKB);
            windowPeak = std::max(windowPeak, w.peakKB);
            loadedPeak = std::max(loadedPeak, l.peakKB);
        }
        const double b = median(base), w = median(window), l = median(loaded);
        std::printf("start to first painted frame, median of %d, offscreen:\n", rounds);
        std::printf("  minimal Qt window, same fonts   %7.1f ms   peak %6lld kB\n", b, basePeak);
        std::printf("  Varn Fenn, no projects          %7.1f ms   peak %6lld kB   %.2fx minimal (target <= 1.3x)\n", w,
                    windowPeak, w / b);
        std::printf("  Varn Fenn, 5,000 projects       %7.1f ms   peak %6lld kB   %.2fx minimal\n", l, loadedPeak,
                    l / b);
        std::printf("  Varn Fenn / minimal, round by round: median %.2fx, quartiles %.2fx to %.2fx (target <= 1.3x)\n",
                    median(ratios), quantile(ratios, 0.25), quantile(ratios, 0.75));

        // What a development build pays, on a worker, when it checks a site
        // that isn't on this machine: its test CA besides every system root.
        // Against the loopback site here it trusts the test CA alone, and a
        // release build lets OpenSSL look roots up as connections need them.
        QElapsedTimer roots;
        roots.start();
        const qsizetype count = QSslConfiguration::systemCaCertificates().size();
        std::printf("  reading all %lld system roots (a development build, a site elsewhere, off the main thread)  %.1f ms\n",
                    static_cast<long long>(count), double(roots.nsecsElapsed()) / 1e6);
        std::fflush(stdout);

        // The same home in this machine's window, measured from inside.
        QProcess live;
        live.setProcessEnvironment(BenchHome::environment(busy.path()));
        live.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        live.start(QStringLiteral(VF_LIVE), {busy.path()});
        require(live.waitForFinished(600000) && live.exitCode() == 0,
                QStringLiteral("bench_window_live failed"));
        const QByteArray report = live.readAllStandardOutput();
        std::fwrite(report.constData(), 1, size_t(report.size()), stdout);

        // The first frame and, beside it, when the first row of cards is painted.
        double cards = -1;
        for (const QByteArray& line : report.split('\n')) {
            if (line.contains("first row of project cards painted"))
                cards = line.simplified().split(' ').value(6).toDouble();
        }
        std::printf("summary, 5,000 projects: first frame %.1f ms = %.2fx minimal (target <= 1.3x); first row of "
                    "project cards painted %.1f ms after the model is made (in-process)\n",
                    l, l / b, cards);
    });
}
