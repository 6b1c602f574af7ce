// Download of a 1 GiB archive from fenn-site by the updater's own Download and
// WebClient beside curl writing the same file from the same site, in one run,
// plus this process's peak memory above idle while our download runs.
//
//   bench_download [--dir FOLDER] [--mib N] [--rounds N]
//
// The two take turns (the order swaps each round); each figure is printed per
// round, then the best of each side. Everything lives in one temporary folder
// under FOLDER (default /tmp), removed at the end.

#include "Bench.h"
#include "BenchClock.h"
#include "BenchHome.h"
#include "BenchOptions.h"
#include "Command.h"
#include "Filler.h"
#include "ProcMemory.h"
#include "Scratch.h"

#include "SiteProcess.h"

#include "platform/EventDispatch.h"
#include "updates/Download.h"
#include "web/WebClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

using Bench::require;

constexpr double mebi = 1024.0 * 1024.0;

// CPU seconds (user + system) of this process, or of its waited-for children.
double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Keeps the task's result: Outcome has no empty state for QCoro::waitFor to return.
QCoro::Task<void> keep(std::optional<Outcome<QString>>& out, QCoro::Task<Outcome<QString>> task)
{
    out.emplace(co_await task);
}

// Seconds for the whole file by the updater's Download.
double ours(const WebClient& web, const QUrl& url, qint64 size, const QString& destination)
{
    Release release;
    release.url = url.toString().toStdString();
    release.size = size;
    Download download(web, QStringLiteral("localhost"), Timing{}, [](double) {});
    std::optional<Outcome<QString>> file;
    const double seconds = BenchClock::seconds([&] { QCoro::waitFor(keep(file, download.to(release, destination))); });
    require(file && file->ok(), QStringLiteral("our download failed"));
    require(QFileInfo(destination).size() == size, QStringLiteral("our download has the wrong size"));
    return seconds;
}

double curl(const QUrl& url, const QString& destination, qint64 size)
{
    const double seconds = BenchClock::seconds([&] {
        Command::run(QStringLiteral("curl"), {QStringLiteral("--silent"), QStringLiteral("--show-error"),
                                              QStringLiteral("--fail"), QStringLiteral("--cacert"),
                                              SiteProcess::tlsFile(QStringLiteral("ca.pem")), QStringLiteral("-o"),
                                              destination, url.toString()});
    });
    require(QFileInfo(destination).size() == size, QStringLiteral("curl's file has the wrong size"));
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    return Bench::run("bench_download", [&] {
        const BenchOptions options(argc, argv);
        const qint64 mib = options.number("--mib", 1024);
        const int rounds = int(options.number("--rounds", 2));
        const Scratch scratch(options.parent(), QStringLiteral("download"));
        BenchHome::enter(scratch.path(QStringLiteral("home")));
        EventDispatch::preferQts(); // as the program does
        QCoreApplication app(argc, argv);

        const qint64 size = mib * 1024 * 1024;
        Filler filler;
        const QString releases = scratch.path(QStringLiteral("site/releases"));
        require(QDir().mkpath(releases), QStringLiteral("cannot create ") + releases);
        filler.write(releases + QStringLiteral("/Big-1.0.zip"), std::uint64_t(size));
        filler.write(releases + QStringLiteral("/warm-up.zip"), 64 * 1024);
        SiteProcess site(scratch.path(QStringLiteral("site")));
        require(site.start(), QStringLiteral("fenn-site did not start: ") + QString::fromUtf8(site.output()));
        const QUrl url = site.url(QStringLiteral("/releases/Big-1.0.zip"));

        const WebClient web(Site{.baseURL = url.adjusted(QUrl::RemovePath), .host = url.host(), .keys = {}, .extraCA = SiteProcess::tlsPem(QStringLiteral("ca.pem"))});
        // The first request loads TLS and the system's roots: idle is measured after it.
        const QString warmUp = scratch.path(QStringLiteral("warm-up"));
        ours(web, site.url(QStringLiteral("/releases/warm-up.zip")), 64 * 1024, warmUp);
        QFile::remove(warmUp);
        const double idle = ProcMemory::residentBytes();

        std::printf("download of a %lld MiB archive from fenn-site (loopback HTTPS), our Download beside curl\n", mib);
        std::printf("  idle resident memory after a warm-up request: %.1f MB\n", idle / 1e6);
        std::fflush(stdout);
        double bestOurs = 1e300;
        double bestCurl = 1e300;
        double worstPeak = 0;
        const QString ourFile = scratch.path(QStringLiteral("ours.zip"));
        const QString curlFile = scratch.path(QStringLiteral("curl.zip"));
        for (int round = 1; round <= rounds; ++round) {
            const bool curlFirst = round % 2 == 0;
            double curlSeconds = 0;
            const double curlStart = cpuSeconds(RUSAGE_CHILDREN);
            if (curlFirst)
                curlSeconds = curl(url, curlFile, size);
            require(ProcMemory::resetPeak(), QStringLiteral("cannot reset the peak of /proc/self/status"));
            const double before = ProcMemory::residentBytes();
            const double ourStart = cpuSeconds(RUSAGE_SELF);
            const double ourSeconds = ours(web, url, size, ourFile);
            const double ourCpu = cpuSeconds(RUSAGE_SELF) - ourStart;
            const double peak = ProcMemory::peakBytes() - idle;
            if (!curlFirst)
                curlSeconds = curl(url, curlFile, size);
            const double curlCpu = cpuSeconds(RUSAGE_CHILDREN) - curlStart;
            if (round == 1)
                require(Command::succeeds(QStringLiteral("cmp"), {QStringLiteral("-s"), ourFile, curlFile}),
                        QStringLiteral("the two downloads differ"));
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
                    rounds, bestOurs, bestCurl, bestCurl / bestOurs, worstPeak / 1e6);
        site.stop();
    });
}
