// An update by difference beside the whole download: a bundle of --mib MiB in
// --files files, installed and sealed; releases with 2%, 0% and 100% of its
// files changed (every byte of each), served by fenn-site at --rate bytes a
// second per connection. For each: the bytes the site sent and the whole
// update's time, by difference and by the whole download, in one run.
//
//   bench_delta [--dir FOLDER] [--mib N] [--files N] [--rate BYTES]
//
// The bundle's sizes vary widely (1% of the files, the binaries, hold four
// fifths of the bytes), so the changed files are picked by size, not at
// random: a random pick that takes one binary holds over 4% of the bytes, and
// the fetched share followed the luck of the draw. The pick spreads evenly
// over the size order, its byte share as near its file share as the sizes
// allow; both shares are printed beside the fetched share.
//
// fenn-site paces each connection, and the path keeps four requests in
// flight: over one link of that rate its fetch would take up to four times
// as long (the difference is printed too).

#include "Bench.h"
#include "BenchClock.h"
#include "BenchHome.h"
#include "BenchOptions.h"
#include "BenchRelease.h"
#include "BenchUpdater.h"
#include "Command.h"
#include "Scratch.h"

#include "SiteClient.h"
#include "SiteProcess.h"

#include "platform/BundleInfo.h"
#include "platform/EventDispatch.h"
#include "updates/RangeFetch.h"
#include "updates/Updater.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

using Bench::require;

namespace {

// The bundle's regular files but its Info.plist and seal, in path order.
QStringList filesOf(const QString& bundle)
{
    QStringList files;
    QDirIterator it(bundle, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (!file.endsWith(QStringLiteral("/Info.plist")) && !file.contains(QStringLiteral("/_CodeSignature/")))
            files.append(file);
    }
    std::sort(files.begin(), files.end());
    return files;
}

struct Sized {
    QString path;
    qint64 size;
};

// The files in size order (path order among equal sizes).
std::vector<Sized> bySize(const QStringList& files)
{
    std::vector<Sized> sized;
    sized.reserve(std::size_t(files.size()));
    for (const QString& file : files)
        sized.push_back({file, QFileInfo(file).size()});
    std::stable_sort(sized.begin(), sized.end(), [](const Sized& a, const Sized& b) { return a.size < b.size; });
    return sized;
}

// `count` of the files, evenly spread over the size order so that their sizes
// are those of the whole; of the spreads (each start within the first step),
// the one whose share of the bytes is nearest their share of the files.
QStringList pickBySize(const std::vector<Sized>& sized, qsizetype count)
{
    const auto n = qsizetype(sized.size());
    if (count <= 0 || n == 0)
        return {};
    qint64 total = 0;
    for (const Sized& file : sized)
        total += file.size;
    const double step = double(n) / double(count);
    const double fileShare = double(count) / double(n);
    const auto spread = [&](int start) {
        std::vector<qsizetype> at;
        for (qsizetype k = 0; k < count; ++k)
            at.push_back(std::min(n - 1, qsizetype(std::floor(double(start) + double(k) * step))));
        return at;
    };
    std::vector<qsizetype> best;
    double bestDistance = 2.0;
    for (int start = 0; start < std::max(1, int(step)); ++start) {
        std::vector<qsizetype> at = spread(start);
        qint64 bytes = 0;
        for (const qsizetype i : at)
            bytes += sized[std::size_t(i)].size;
        const double distance = std::abs(double(bytes) / double(std::max<qint64>(1, total)) - fileShare);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = std::move(at);
        }
    }
    QStringList picked;
    for (const qsizetype i : best)
        picked.append(sized[std::size_t(i)].path);
    return picked;
}

// Every byte of the file inverted: new contents, the same size and compressibility.
qint64 change(const QString& path)
{
    QFile file(path);
    require(file.open(QIODevice::ReadWrite), QStringLiteral("cannot open ") + path);
    QByteArray bytes = file.readAll();
    for (char& byte : bytes)
        byte = char(~byte);
    require(file.seek(0) && file.write(bytes) == bytes.size(), QStringLiteral("cannot write ") + path);
    return bytes.size();
}

void setVersion(const QString& bundle, const QString& version, const QString& build)
{
    const QString plist = bundle + QStringLiteral("/Contents/Info.plist");
    QString text = QString::fromUtf8(Bench::read(plist));
    text.replace(QStringLiteral("<string>2.0</string>"), QStringLiteral("<string>") + version + QStringLiteral("</string>"));
    text.replace(QStringLiteral("<string>200</string>"), QStringLiteral("<string>") + build + QStringLiteral("</string>"));
    QFile out(plist);
    require(out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(text.toUtf8()) > 0,
            QStringLiteral("cannot write ") + plist);
}

qint64 bytesSent(const SiteProcess& site)
{
    SiteClient client;
    return QJsonDocument::fromJson(client.get(site.url(QStringLiteral("/_admin/stats"))).body)
        .object()[QStringLiteral("bytes")]
        .toInteger();
}

} // namespace

int main(int argc, char** argv)
{
    return Bench::run("bench_delta", [&] {
        const BenchOptions options(argc, argv);
        const auto mib = std::uint64_t(options.number("--mib", 1024));
        const int files = int(options.number("--files", 2000));
        const qint64 rate = options.number("--rate", 12500000);
        const Scratch scratch(options.parent(), QStringLiteral("delta"));
        const Places places = BenchUpdater::placesIn(scratch);
        BenchHome::enter(places.home);
        EventDispatch::preferQts(); // as the program does
        QCoreApplication app(argc, argv);

        const QString siteRoot = scratch.path(QStringLiteral("site"));
        const QString staging = scratch.path(QStringLiteral("staging"));
        for (const QString& folder : {places.applications, places.temp, staging, siteRoot + QStringLiteral("/releases")})
            require(QDir().mkpath(folder), QStringLiteral("cannot create ") + folder);
        SiteProcess site(siteRoot, {QStringLiteral("--rate"), QString::number(rate)});
        require(site.start(), QStringLiteral("fenn-site did not start: ") + QString::fromUtf8(site.output()));

        std::printf("update of a %llu MiB bundle (%d files) from fenn-site at %.1f MB/s per connection\n",
                    static_cast<unsigned long long>(mib), files, double(rate) / 1e6);
        std::fflush(stdout);
        const QString installedCopy = BenchRelease::writeBundle(staging + QStringLiteral("/old"), QStringLiteral("2.0"),
                                                                QStringLiteral("200"), mib * 1024 * 1024, files);
        BenchRelease::seal(installedCopy);
        const QStringList all = filesOf(installedCopy);
        const std::vector<Sized> sized = bySize(all);
        qint64 bundleBytes = 0;
        for (const Sized& file : sized)
            bundleBytes += file.size;

        BenchUpdater benchUpdater(places, site.base(), scratch.path(QStringLiteral("preferences.ini")));
        Updater& updater = benchUpdater.updater();

        const QString target = places.applications + QStringLiteral("/Orvane.app");
        const QString zipPath = QStringLiteral("/releases/Orvane-2.1.zip");
        for (const int percent : {2, 0, 100}) {
            // The release: the installed copy with some files changed, a new version.
            const QString release = staging + QStringLiteral("/new/Orvane.app");
            QDir(staging + QStringLiteral("/new")).removeRecursively();
            Command::run(QStringLiteral("cp"), {QStringLiteral("-a"), staging + QStringLiteral("/old"),
                                                staging + QStringLiteral("/new")});
            const QStringList picked = pickBySize(sized, qsizetype(all.size() * percent / 100));
            qint64 changedBytes = 0;
            for (const QString& file : std::as_const(picked))
                changedBytes += change(QString(file).replace(staging + QStringLiteral("/old/"),
                                                             staging + QStringLiteral("/new/")));
            setVersion(release, QStringLiteral("2.1"), QStringLiteral("210"));
            BenchRelease::seal(release);
            BenchRelease::publish(siteRoot + QStringLiteral("/updates/manifest.json"),
                                  BenchRelease::pack(release, site.url(zipPath).toString(), siteRoot + zipPath));
            const qint64 archive = QFileInfo(siteRoot + zipPath).size();
            QCoro::waitFor(updater.check());
            const std::optional<Release> offered =
                updater.newer(BenchRelease::appID, QStringLiteral("2.0"), QStringLiteral("200"));
            require(offered.has_value(), QStringLiteral("the list offers no newer release"));

            // One update each way over the same installed copy.
            const auto update = [&](bool byDifference) {
                QDir(target).removeRecursively();
                QDir(places.appSupport + QStringLiteral("/Trash")).removeRecursively();
                Command::run(QStringLiteral("cp"), {QStringLiteral("-a"), installedCopy, target});
                Command::run(QStringLiteral("sync"), {});
                const qint64 before = bytesSent(site);
                const double seconds = BenchClock::seconds([&] {
                    QCoro::waitFor(updater.install(BenchRelease::appID, *offered,
                                                   byDifference ? std::optional(target) : std::nullopt,
                                                   BenchRelease::appName, {BenchRelease::bundleID}));
                });
                const auto job = updater.jobs().constFind(BenchRelease::appID);
                if (job != updater.jobs().cend())
                    require(false, QStringLiteral("install failed: ") + job->status);
                const auto info = BundleInfo::read(target);
                require(info && info->version() == QStringLiteral("2.1"), QStringLiteral("2.1 is not in place"));
                return std::pair(bytesSent(site) - before, seconds);
            };
            const auto [differenceBytes, differenceSeconds] = update(true);
            const auto [wholeBytes, wholeSeconds] = update(false);

            const double fileShare = 100.0 * double(picked.size()) / double(all.size());
            const double byteShare = 100.0 * double(changedBytes) / double(bundleBytes);
            std::printf("  %d%% of the files changed (%lld of %lld files, %.1f MiB of %.1f MiB); archive %.1f MiB\n",
                        percent, static_cast<long long>(picked.size()), static_cast<long long>(all.size()),
                        double(changedBytes) / 1048576.0, double(bundleBytes) / 1048576.0,
                        double(archive) / 1048576.0);
            std::printf("    by difference:  fetched %9.1f MiB = %5.1f%% of the archive  update %7.2f s"
                        "  (changed: %.1f%% of the files, %.1f%% of the bytes)\n",
                        double(differenceBytes) / 1048576.0, 100.0 * double(differenceBytes) / double(archive),
                        differenceSeconds, fileShare, byteShare);
            std::printf("    whole download: fetched %9.1f MiB = %5.1f%% of the archive  update %7.2f s\n",
                        double(wholeBytes) / 1048576.0, 100.0 * double(wholeBytes) / double(archive), wholeSeconds);
            std::printf("    time by difference / whole: %.3fx\n", differenceSeconds / wholeSeconds);
            if (differenceBytes < archive)
                std::printf("    (over one link of that rate its fetch would take up to %.2f s more)\n",
                            double(differenceBytes) / double(rate) * (1.0 - 1.0 / RangeFetch::inFlight));
            if (percent == 2)
                std::printf("    targets: fetched <= 4%% of the archive, time <= 0.2x\n");
            if (percent == 100)
                std::printf("    target: time <= 1.05x\n");
            std::fflush(stdout);
        }
        site.stop();
    });
}
