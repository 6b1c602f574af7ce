// Expansion of a packed 1 GiB release by LibarchiveZip (the updater's "ditto")
// beside `bsdtar -xf` of the same archive, in one run.
//
//   bench_expand [--dir FOLDER] [--mib N] [--files N] [--rounds N]
//
// The archive is made by the maker's release tool (seal, pack) from a bundle
// shaped like a creative app. The two take turns (the order swaps each round);
// before each timed run the file system is synced and the archive is in the
// page cache, so neither pays for the other's writes.

#include "BenchRelease.h"

#include "platform/linux/LibarchiveZip.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>

namespace {

struct Options {
    QString parent = QStringLiteral("/tmp");
    std::uint64_t mib = 1024;
    int files = 2000;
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
            o.mib = value.toULongLong();
        else if (option == QLatin1String("--files"))
            o.files = value.toInt();
        else if (option == QLatin1String("--rounds"))
            o.rounds = value.toInt();
    }
    return o;
}

void require(bool ok, const QString& what)
{
    if (!ok)
        throw std::runtime_error(what.toStdString());
}

void readThrough(const QString& path)
{
    QFile file(path);
    require(file.open(QIODevice::ReadOnly), file.errorString());
    while (!file.read(8 * 1024 * 1024).isEmpty()) {
    }
}

double timed(const QString& destination, const std::function<void()>& work)
{
    QDir(destination).removeRecursively();
    ::sync();
    QElapsedTimer clock;
    clock.start();
    work();
    return double(clock.nsecsElapsed()) / 1e9;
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
    const Options options = parse(argc, argv);
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch(options.parent + QStringLiteral("/fenn-bench-expand-XXXXXX"));
    if (!scratch.isValid()) {
        std::fprintf(stderr, "bench_expand: no scratch folder under %s\n", qPrintable(options.parent));
        return 1;
    }
    const QString root = scratch.path();

    try {
        const QString staging = root + QStringLiteral("/staging");
        const QString bundle = BenchRelease::writeBundle(staging, QStringLiteral("2.1"), QStringLiteral("210"),
                                                         options.mib * 1024 * 1024, options.files);
        require(!bundle.isEmpty() && BenchRelease::seal(bundle), BenchRelease::lastError());
        const QString archive = root + QStringLiteral("/Orvane-2.1.zip");
        require(!BenchRelease::pack(bundle, QStringLiteral("https://localhost/releases/Orvane-2.1.zip"), archive)
                     .isEmpty(),
                BenchRelease::lastError());
        QDir(staging).removeRecursively();
        readThrough(archive);

        std::printf("expansion of a %.1f MiB release archive (%llu MiB in %d files) into a new folder\n",
                    double(QFileInfo(archive).size()) / 1048576.0, static_cast<unsigned long long>(options.mib),
                    options.files);
        std::fflush(stdout);
        const LibarchiveZip zip;
        const QString ours = root + QStringLiteral("/ours");
        const QString theirs = root + QStringLiteral("/bsdtar");
        const auto runOurs = [&] {
            const Result<void> expanded = zip.expand(archive, ours);
            require(bool(expanded), QStringLiteral("LibarchiveZip failed"));
        };
        const auto runBsdtar = [&] {
            QDir().mkpath(theirs);
            QProcess bsdtar;
            bsdtar.setWorkingDirectory(theirs);
            bsdtar.start(QStringLiteral("bsdtar"), {QStringLiteral("-xf"), archive});
            require(bsdtar.waitForFinished(-1) && bsdtar.exitStatus() == QProcess::NormalExit
                        && bsdtar.exitCode() == 0,
                    QStringLiteral("bsdtar failed: ") + QString::fromUtf8(bsdtar.readAllStandardError()));
        };

        double bestOurs = 1e300;
        double bestBsdtar = 1e300;
        for (int round = 1; round <= options.rounds; ++round) {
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
        std::printf("  best of %d: ours %.2f s, bsdtar %.2f s, ratio %.3fx\n", options.rounds, bestOurs, bestBsdtar,
                    bestBsdtar / bestOurs);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_expand: %s\n", error.what());
        return 1;
    }
}
