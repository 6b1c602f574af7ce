// The longest main-thread stall during a whole install of a 1 GiB archive:
// Updater::check then Updater::install against fenn-site, with the Linux
// platform objects in a temporary home, while a timer measures how late the
// event loop serves it.
//
//   bench_install_stall [--dir FOLDER] [--mib N] [--files N] [--rounds N] [--interval MS]
//
// Everything lives in one temporary folder under FOLDER (default /tmp),
// removed at the end; HOME and the XDG folders point into it.

#include "StallMeter.h"

#include "Bench.h"
#include "BenchClock.h"
#include "BenchHome.h"
#include "BenchOptions.h"
#include "BenchRelease.h"
#include "BenchUpdater.h"
#include "Scratch.h"

#include "SiteProcess.h"

#include "platform/BundleInfo.h"
#include "platform/EventDispatch.h"
#include "updates/Updater.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

using Bench::require;

// Sets up one archive and one update check, then measures the rounds against them. Each round puts
// a 2.0 copy in place, installs 2.1 over it and clears both away, so later rounds start from the
// same state.
int main(int argc, char** argv)
{
    return Bench::run("bench_install_stall", [&] {
        const BenchOptions options(argc, argv);
        // Taken as 64 bits because it is multiplied up to bytes further down: 4096 MiB is
        // 4,294,967,296 bytes, one more than 32 bits can hold.
        const auto mib = std::uint64_t(options.number("--mib", 1024));
        const int files = int(options.number("--files", 2000));
        const int rounds = int(options.number("--rounds", 2));
        const int interval = int(options.number("--interval", 2));
        const Scratch scratch(options.parent(), QStringLiteral("install"));
        const Places places = BenchUpdater::placesIn(scratch);
        BenchHome::enter(places.home);
        EventDispatch::preferQts(); // as the program does
        // Qt sets up the main thread's event dispatcher along with this object, so the preference
        // and the environment have to be in place before it.
        QCoreApplication app(argc, argv);

        const QString siteRoot = scratch.path(QStringLiteral("site"));
        for (const QString& folder : {places.applications, places.homeApplications(), places.temp,
                                      siteRoot + QStringLiteral("/releases")})
            require(QDir().mkpath(folder), QStringLiteral("cannot create ") + folder);

        // Declared after the scratch folder and so destroyed before it: the server is gone by the
        // time its root is removed.
        SiteProcess site(siteRoot);
        require(site.start(), QStringLiteral("fenn-site did not start: ") + QString::fromUtf8(site.output()));

        std::printf("install of a %llu MiB bundle (%d files) by Updater::install from fenn-site\n",
                    static_cast<unsigned long long>(mib), files);
        std::fflush(stdout);
        const QString staging = scratch.path(QStringLiteral("staging"));
        const QString bundle =
            BenchRelease::writeBundle(staging, QStringLiteral("2.1"), QStringLiteral("210"), mib * 1024 * 1024, files);
        // The seal goes on before packing, because the archive has to carry it for the install's
        // seal check.
        BenchRelease::seal(bundle);
        const QString zipPath = QStringLiteral("/releases/Orvane-2.1.zip");
        // The same zipPath gives both the URL in the manifest entry and the file under the site's
        // root, so the entry points at the archive pack has just written.
        BenchRelease::publish(siteRoot + QStringLiteral("/updates/manifest.json"),
                              BenchRelease::pack(bundle, site.url(zipPath).toString(), siteRoot + zipPath));
        QDir(staging).removeRecursively();
        const qint64 archiveSize = QFileInfo(siteRoot + zipPath).size();

        BenchUpdater benchUpdater(places, site.base(), scratch.path(QStringLiteral("preferences.ini")));
        Updater& updater = benchUpdater.updater();
        // Runs the event loop until the check ends. The manifest it fetches is what
        // updater.newer() looks in during the rounds.
        QCoro::waitFor(updater.check());
        require(updater.manifest().has_value(), QStringLiteral("check failed: ") + updater.problem().value_or(QString()));

        // The meter asks for this when a late tick sets a new maximum, so it gives the status at
        // the end of the block, which may have moved on since the block began. Without a job for
        // the app it gives a dash.
        const auto phase = [&updater] {
            const auto job = updater.jobs().constFind(BenchRelease::appID);
            return job == updater.jobs().cend() ? QStringLiteral("-") : job->status;
        };
        StallMeter meter(interval, phase);
        std::printf("  archive %.1f MiB; timer every %d ms on the main thread\n", double(archiveSize) / 1048576.0,
                    interval);
        for (int round = 1; round <= rounds; ++round) {
            // An older copy to replace, which the install moves to the Trash.
            const QString old = BenchRelease::writeBundle(places.homeApplications(), QStringLiteral("2.0"),
                                                          QStringLiteral("200"), 64 * 1024, 4);
            const std::optional<Release> release =
                updater.newer(BenchRelease::appID, QStringLiteral("2.0"), QStringLiteral("200"));
            require(release.has_value(), QStringLiteral("the list offers no newer release"));

            const double seconds = BenchClock::seconds([&] {
                meter.start();
                QCoro::waitFor(updater.install(BenchRelease::appID, *release, old, BenchRelease::appName,
                                               {BenchRelease::bundleID}));
                // Stopped inside the timed block, right after the install, so that the last tick
                // covers the end of the install and not the checks that follow.
                meter.stop();
            });

            // A job that succeeded is gone from the list; one still there has failed, and its
            // status becomes the message.
            const auto job = updater.jobs().constFind(BenchRelease::appID);
            require(job == updater.jobs().cend(), QStringLiteral("install failed: ") + phase());
            const auto info = BundleInfo::read(old);
            require(info && info->version() == QStringLiteral("2.1"), QStringLiteral("2.1 is not in place"));

            std::printf("  round %d: whole install (download, digest, expand, seal check, swap)  %7.2f s\n", round,
                        seconds);
            // With a 2 ms interval, a tick that comes 52 ms after the one before counts as a stall
            // of 50 ms.
            std::printf("  round %d: longest main-thread stall (max timer lateness)  %7.1f ms  during \"%s\"  "
                        "(target <= 50 ms)\n",
                        round, meter.maxMs(), qPrintable(meter.maxPhase()));
            // One long block yields one late tick, however many intervals it spans, so it can
            // raise the maximum and hardly move this figure. Of 1000 ticks it is the 990th
            // smallest.
            std::printf("  round %d: p99 main-thread stall over %zu ticks             %7.1f ms\n", round,
                        meter.ticks(), meter.percentileMs(99));
            std::fflush(stdout);
            QDir(old).removeRecursively();
            QDir(places.appSupport + QStringLiteral("/Trash")).removeRecursively();
        }
        site.stop();
    });
}
