// Download of a 1 GiB archive from fenn-site by the updater's own Download and
// WebClient beside curl writing the same file from the same site, in one run,
// plus this process's peak memory above idle while our download runs.
//
//   bench_download [--dir FOLDER] [--mib N] [--rounds N]
//
// The two take turns (the order swaps each round); each figure is printed per
// round, then the best of each side. Everything lives in one temporary folder
// under FOLDER (default /tmp), removed at the end.

#include "ProcMemory.h"

#include "SiteProcess.h"

#include "updates/Download.h"
#include "updates/WebClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>

namespace {

constexpr double mebi = 1024.0 * 1024.0;

struct Options {
    QString parent = QStringLiteral("/tmp");
    qint64 mib = 1024;
    int rounds = 2;
};

Options parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QString option = QString::fromLocal8Bit(argv[i]);
        const QString value = QString::fromLocal8Bit(argv[i + 1]);
        if (option == QLatin1String("--dir"))
            o.parent = value;
        else if (option == QLatin1String("--mib"))
            o.mib = value.toLongLong();
        else if (option == QLatin1String("--rounds"))
            o.rounds = value.toInt();
    }
    return o;
}

// CPU seconds (user + system) of this process, or of its waited-for children.
double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void require(bool ok, const QString& what)
{
    if (!ok)
        throw std::runtime_error(what.toStdString());
}

// Incompressible bytes, like a packed release.
void writeRandom(const QString& path, qint64 bytes)
{
    QFile file(path);
    require(file.open(QIODevice::WriteOnly | QIODevice::Truncate), file.errorString());
    QRandomGenerator random(42);
    QByteArray chunk(4 * 1024 * 1024, Qt::Uninitialized);
    while (bytes > 0) {
        random.fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
        const qint64 size = std::min<qint64>(bytes, chunk.size());
        require(file.write(chunk.constData(), size) == size, file.errorString());
        bytes -= size;
    }
}

// Keeps the task's result: Outcome has no empty state for QCoro::waitFor to return.
QCoro::Task<void> keep(std::optional<Outcome<QString>>& out, QCoro::Task<Outcome<QString>> task)
{
    out.emplace(co_await task);
}

class Ours {
public:
    Ours(const WebClient& web, const QUrl& url, qint64 size) : m_web(web), m_url(url), m_size(size) {}

    // Seconds for the whole file.
    double to(const QString& destination)
    {
        Release release;
        release.url = m_url.toString().toStdString();
        release.size = m_size;
        Download download(m_web, QStringLiteral("localhost"), Timing{}, [](double) {});
        QElapsedTimer clock;
        clock.start();
        std::optional<Outcome<QString>> file;
        QCoro::waitFor(keep(file, download.to(release, destination)));
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        require(file && file->ok(), QStringLiteral("our download failed"));
        require(QFileInfo(destination).size() == m_size, QStringLiteral("our download has the wrong size"));
        return seconds;
    }

private:
    WebClient m_web;
    QUrl m_url;
    qint64 m_size;
};

double curl(const QUrl& url, const QString& destination, qint64 size)
{
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral("curl"), {QStringLiteral("--silent"), QStringLiteral("--show-error"),
                                           QStringLiteral("--fail"), QStringLiteral("--cacert"),
                                           SiteProcess::tlsFile(QStringLiteral("ca.pem")), QStringLiteral("-o"),
                                           destination, url.toString()});
    require(process.waitForFinished(-1), QStringLiteral("curl did not run"));
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    require(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
            QStringLiteral("curl failed: ") + QString::fromUtf8(process.readAllStandardError()));
    require(QFileInfo(destination).size() == size, QStringLiteral("curl's file has the wrong size"));
    return seconds;
}

bool sameFiles(const QString& a, const QString& b)
{
    QProcess cmp;
    cmp.start(QStringLiteral("cmp"), {QStringLiteral("-s"), a, b});
    return cmp.waitForFinished(-1) && cmp.exitStatus() == QProcess::NormalExit && cmp.exitCode() == 0;
}

void homeIn(const QString& home)
{
    QDir().mkpath(home);
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/.local/share")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home + QStringLiteral("/.cache")));
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = parse(argc, argv);
    QTemporaryDir scratch(options.parent + QStringLiteral("/fenn-bench-download-XXXXXX"));
    if (!scratch.isValid()) {
        std::fprintf(stderr, "bench_download: no scratch folder under %s\n", qPrintable(options.parent));
        return 1;
    }
    const QString root = scratch.path();
    homeIn(root + QStringLiteral("/home"));
    QCoreApplication app(argc, argv);

    try {
        const QString releases = root + QStringLiteral("/site/releases");
        require(QDir().mkpath(releases), QStringLiteral("cannot create ") + releases);
        const qint64 size = options.mib * 1024 * 1024;
        writeRandom(releases + QStringLiteral("/Big-1.0.zip"), size);
        writeRandom(releases + QStringLiteral("/warm-up.zip"), 64 * 1024);
        SiteProcess site(root + QStringLiteral("/site"));
        require(site.start(), QStringLiteral("fenn-site did not start: ") + QString::fromUtf8(site.output()));
        const QUrl url = site.url(QStringLiteral("/releases/Big-1.0.zip"));

        QFile caFile(SiteProcess::tlsFile(QStringLiteral("ca.pem")));
        require(caFile.open(QIODevice::ReadOnly), QStringLiteral("no ca.pem"));
        const WebClient web({QSslCertificate(caFile.readAll())});
        // The first request loads TLS and the system's roots: idle is measured after it.
        Ours(web, site.url(QStringLiteral("/releases/warm-up.zip")), 64 * 1024).to(root + QStringLiteral("/warm-up"));
        QFile::remove(root + QStringLiteral("/warm-up"));
        const double idle = ProcMemory::residentBytes();

        std::printf("download of a %lld MiB archive from fenn-site (loopback HTTPS), our Download beside curl\n",
                    options.mib);
        std::printf("  idle resident memory after a warm-up request: %.1f MB\n", idle / 1e6);
        std::fflush(stdout);
        Ours ours(web, url, size);
        double bestOurs = 1e300;
        double bestCurl = 1e300;
        double worstPeak = 0;
        const QString ourFile = root + QStringLiteral("/ours.zip");
        const QString curlFile = root + QStringLiteral("/curl.zip");
        for (int round = 1; round <= options.rounds; ++round) {
            const bool curlFirst = round % 2 == 0;
            double curlSeconds = 0;
            const double curlStart = cpuSeconds(RUSAGE_CHILDREN);
            if (curlFirst)
                curlSeconds = curl(url, curlFile, size);
            require(ProcMemory::resetPeak(), QStringLiteral("cannot reset the peak of /proc/self/status"));
            const double before = ProcMemory::residentBytes();
            const double ourStart = cpuSeconds(RUSAGE_SELF);
            const double ourSeconds = ours.to(ourFile);
            const double ourCpu = cpuSeconds(RUSAGE_SELF) - ourStart;
            const double peak = ProcMemory::peakBytes() - idle;
            if (!curlFirst)
                curlSeconds = curl(url, curlFile, size);
            const double curlCpu = cpuSeconds(RUSAGE_CHILDREN) - curlStart;
            if (round == 1)
                require(sameFiles(ourFile, curlFile), QStringLiteral("the two downloads differ"));
            QFile::remove(ourFile);
            QFile::remove(curlFile);

            bestOurs = std::min(bestOurs, ourSeconds);
            bestCurl = std::min(bestCurl, curlSeconds);
            worstPeak = std::max(worstPeak, peak);
            std::printf("  round %d: Download::to (updater)            %7.2f s  %7.1f MB/s\n", round, ourSeconds,
                        double(size) / mebi / ourSeconds);
            std::printf("  round %d: curl --cacert ca.pem -o FILE       %7.2f s  %7.1f MB/s\n", round, curlSeconds,
                        double(size) / mebi / curlSeconds);
            std::printf("  round %d: throughput ratio ours/curl         %7.3fx  (target >= 0.9x)\n", round,
                        curlSeconds / ourSeconds);
            // Under load the wall-clock ratio follows the scheduler; the CPU
            // each side spends per byte does not.
            std::printf("  round %d: CPU seconds ours / curl           %7.2f s / %.2f s  (ratio %.3fx)\n", round,
                        ourCpu, curlCpu, curlCpu / ourCpu);
            std::printf("  round %d: peak memory above idle during ours %7.1f MB (VmHWM; %.1f MB at start; "
                        "target <= 50 MB)\n",
                        round, peak / 1e6, (before - idle) / 1e6);
            std::fflush(stdout);
        }
        std::printf("  best of %d: ours %.2f s, curl %.2f s, ratio %.3fx; worst peak above idle %.1f MB\n",
                    options.rounds, bestOurs, bestCurl, bestCurl / bestOurs, worstPeak / 1e6);
        site.stop();
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_download: %s\n", error.what());
        return 1;
    }
}
