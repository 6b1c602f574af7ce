// Expansion of a packed 1 GiB release by LibarchiveZip (the updater's "ditto")
// beside `bsdtar -xf` of the same archive, in one run.
//
//   bench_expand [--dir FOLDER] [--mib N] [--files N] [--rounds N]
//
// The archive is made by the maker's release tool (seal, pack) from a bundle
// shaped like a creative app. The two take turns (the order swaps each round);
// before each timed run the file system is synced and the archive is in the
// page cache, so neither pays for the other's writes.

#include "Bench.h"
#include "BenchClock.h"
#include "BenchOptions.h"
#include "BenchRelease.h"
#include "Command.h"
#include "Scratch.h"

#include "platform/linux/LibarchiveZip.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

using Bench::require;

void readThrough(const QString& path)
{
    QFile file(path);
    require(file.open(QIODevice::ReadOnly), file.errorString());
    while (!file.read(8 * 1024 * 1024).isEmpty()) {
    }
}

// Seconds to expand into an empty `destination`, the earlier writes already on disk.
double timed(const QString& destination, const std::function<void()>& work)
{
    QDir(destination).removeRecursively();
    ::sync();
    return BenchClock::seconds(work);
}

// Every entry below the folder with its kind and size, to compare two expansions.
QStringList listing(const QString& folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        entries << QStringLiteral("%1 %2 %3 %4")
                       .arg(info.filePath().mid(folder.size()), info.isSymLink() ? QStringLiteral("l") : QString())
                       .arg(info.isSymLink() ? 0 : info.size())
                       .arg(int(info.permissions()), 0, 16);
    }
    entries.sort();
    return entries;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return Bench::run("bench_expand", [&] {
        const BenchOptions options(argc, argv);
        const auto mib = std::uint64_t(options.number("--mib", 1024));
        const int files = int(options.number("--files", 2000));
        const int rounds = int(options.number("--rounds", 2));
        const Scratch scratch(options.parent(), QStringLiteral("expand"));

        const QString staging = scratch.path(QStringLiteral("staging"));
        const QString bundle =
            BenchRelease::writeBundle(staging, QStringLiteral("2.1"), QStringLiteral("210"), mib * 1024 * 1024, files);
        BenchRelease::seal(bundle);
        const QString archive = scratch.path(QStringLiteral("Orvane-2.1.zip"));
        BenchRelease::pack(bundle, QStringLiteral("https://localhost/releases/Orvane-2.1.zip"), archive);
        QDir(staging).removeRecursively();
        readThrough(archive);

        std::printf("expansion of a %.1f MiB release archive (%llu MiB in %d files) into a new folder\n",
                    double(QFileInfo(archive).size()) / 1048576.0, static_cast<unsigned long long>(mib), files);
        std::fflush(stdout);
        const LibarchiveZip zip;
        const QString ours = scratch.path(QStringLiteral("ours"));
        const QString theirs = scratch.path(QStringLiteral("bsdtar"));
        const auto runOurs = [&] {
            const Result<void> expanded = zip.expand(archive, ours);
            require(bool(expanded), QStringLiteral("LibarchiveZip failed"));
        };
        const auto runBsdtar = [&] {
            QDir().mkpath(theirs);
            Command::run(QStringLiteral("bsdtar"), {QStringLiteral("-xf"), archive}, theirs);
        };

        double bestOurs = 1e300;
        double bestBsdtar = 1e300;
        for (int round = 1; round <= rounds; ++round) {
            double ourSeconds = 0;
            double bsdtarSeconds = 0;
            if (round % 2 == 1) {
                ourSeconds = timed(ours, runOurs);
                bsdtarSeconds = timed(theirs, runBsdtar);
            } else {
                bsdtarSeconds = timed(theirs, runBsdtar);
                ourSeconds = timed(ours, runOurs);
            }
            if (round == 1)
                require(listing(ours) == listing(theirs), QStringLiteral("the two expansions differ"));
            QDir(ours).removeRecursively();
            QDir(theirs).removeRecursively();
            bestOurs = std::min(bestOurs, ourSeconds);
            bestBsdtar = std::min(bestBsdtar, bsdtarSeconds);
            std::printf("  round %d: LibarchiveZip::expand        %7.2f s\n", round, ourSeconds);
            std::printf("  round %d: bsdtar -xf                   %7.2f s\n", round, bsdtarSeconds);
            std::printf("  round %d: speed ratio ours/bsdtar      %7.3fx  (target >= 0.9x)\n", round,
                        bsdtarSeconds / ourSeconds);
            std::fflush(stdout);
        }
        std::printf("  best of %d: ours %.2f s, bsdtar %.2f s, ratio %.3fx\n", rounds, bestOurs, bestBsdtar,
                    bestBsdtar / bestOurs);
    });
}
