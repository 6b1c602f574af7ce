// The longest main-thread stall during a whole install of a 1 GiB archive:
// Updater::check then Updater::install against fenn-site, with the Linux
// platform objects in a temporary home, while a timer measures how late the
// event loop serves it.
//
//   bench_install_stall [--dir FOLDER] [--mib N] [--files N] [--rounds N] [--interval MS]
//
// Everything lives in one temporary folder under FOLDER (default /tmp),
// removed at the end; HOME and the XDG folders point into it.

#include "BenchRelease.h"
#include "StallMeter.h"

#include "SiteProcess.h"

#include "platform/BundleInfo.h"
#include "platform/Platform.h"
#include "platform/linux/DesktopEntryRegistry.h"
#include "platform/linux/FreedesktopTrash.h"
#include "platform/linux/LibarchiveZip.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/linux/ProcRunningApps.h"
#include "platform/linux/SealCodeSeal.h"
#include "updates/Updater.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <stdexcept>

namespace {

struct Options {
    QString parent = QStringLiteral("/tmp");
    std::uint64_t mib = 1024;
    int files = 2000;
    int rounds = 2;
    int interval = 2;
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
        else if (option == QLatin1String("--interval"))
            o.interval = value.toInt();
    }
    return o;
}

void require(bool ok, const QString& what)
{
    if (!ok)
        throw std::runtime_error(what.toStdString());
}

// The user's folders inside the scratch folder: nothing reaches the real home.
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
    QTemporaryDir scratch(options.parent + QStringLiteral("/fenn-bench-install-XXXXXX"));
    if (!scratch.isValid()) {
        std::fprintf(stderr, "bench_install_stall: no scratch folder under %s\n", qPrintable(options.parent));
        return 1;
    }
    const QString root = scratch.path();
    homeIn(root + QStringLiteral("/home"));
    QCoreApplication app(argc, argv);

    try {
        const Places places{.home = root + QStringLiteral("/home"),
                            .applications = root + QStringLiteral("/Applications"),
                            .appSupport = root + QStringLiteral("/home/.local/share"),
                            .temp = root + QStringLiteral("/tmp")};
        for (const QString& folder : {places.applications, places.homeApplications(), places.temp,
                                      root + QStringLiteral("/site/releases")})
            require(QDir().mkpath(folder), QStringLiteral("cannot create ") + folder);

        SiteProcess site(root + QStringLiteral("/site"));
        require(site.start(), QStringLiteral("fenn-site did not start: ") + QString::fromUtf8(site.output()));

        std::printf("install of a %llu MiB bundle (%d files) by Updater::install from fenn-site\n",
                    static_cast<unsigned long long>(options.mib), options.files);
        std::fflush(stdout);
        const QString staging = root + QStringLiteral("/staging");
        const QString bundle = BenchRelease::writeBundle(staging, QStringLiteral("2.1"), QStringLiteral("210"),
                                                         options.mib * 1024 * 1024, options.files);
        require(!bundle.isEmpty() && BenchRelease::seal(bundle), BenchRelease::lastError());
        const QString zipPath = QStringLiteral("/releases/Orvane-2.1.zip");
        const QJsonObject entry =
            BenchRelease::pack(bundle, site.url(zipPath).toString(), root + QStringLiteral("/site") + zipPath);
        require(!entry.isEmpty(), BenchRelease::lastError());
        require(BenchRelease::publish(root + QStringLiteral("/site/updates/manifest.json"), entry),
                BenchRelease::lastError());
        QDir(staging).removeRecursively();
        const qint64 archiveSize = QFileInfo(root + QStringLiteral("/site") + zipPath).size();

        QFile keyFile(BenchRelease::fixture(QStringLiteral("keys/primary.pub")));
        require(keyFile.open(QIODevice::ReadOnly), QStringLiteral("no primary.pub"));
        const std::vector<std::string> trusted{keyFile.readAll().trimmed().toStdString()};
        QFile caFile(BenchRelease::fixture(QStringLiteral("tls/ca.pem")));
        require(caFile.open(QIODevice::ReadOnly), QStringLiteral("no ca.pem"));

        const LinuxWorkspace workspace(places);
        const ProcRunningApps running;
        const FreedesktopTrash trash;
        const LibarchiveZip zip;
        const SealCodeSeal seal(trusted);
        const DesktopEntryRegistry registry(places);
        QSettings preferences(root + QStringLiteral("/preferences.ini"), QSettings::IniFormat);
        Updater updater(Updater::Setup{
            .site = {.baseURL = site.base(), .host = QStringLiteral("localhost"), .keys = trusted,
                     .extraCA = {QSslCertificate(caFile.readAll())}},
            .platform = {workspace, running, trash, zip, seal, registry},
            .own = {},
            .systemMajor = 26,
            .preferences = &preferences,
            .timing = {},
            .relaunch = [](const QString&) {},
            .startChecking = false,
        });
        QCoro::waitFor(updater.check());
        require(updater.manifest().has_value(), QStringLiteral("check failed: ") + updater.problem().value_or(QString()));

        const auto phase = [&updater] {
            const auto job = updater.jobs().constFind(BenchRelease::appID);
            return job == updater.jobs().cend() ? QStringLiteral("-") : job->status;
        };
        StallMeter meter(options.interval, phase);
        std::printf("  archive %.1f MiB; timer every %d ms on the main thread\n", double(archiveSize) / 1048576.0,
                    options.interval);
        for (int round = 1; round <= options.rounds; ++round) {
            // An older copy to replace, which the install moves to the Trash.
            const QString old = BenchRelease::writeBundle(places.homeApplications(), QStringLiteral("2.0"),
                                                          QStringLiteral("200"), 64 * 1024, 4);
            require(!old.isEmpty(), BenchRelease::lastError());
            const std::optional<Release> release =
                updater.newer(BenchRelease::appID, QStringLiteral("2.0"), QStringLiteral("200"));
            require(release.has_value(), QStringLiteral("the list offers no newer release"));

            QElapsedTimer clock;
            clock.start();
            meter.start();
            QCoro::waitFor(updater.install(BenchRelease::appID, *release, old, BenchRelease::appName,
                                           {BenchRelease::bundleID}));
            meter.stop();
            const double seconds = double(clock.nsecsElapsed()) / 1e9;

            const auto job = updater.jobs().constFind(BenchRelease::appID);
            require(job == updater.jobs().cend(), QStringLiteral("install failed: ") + phase());
            const auto info = BundleInfo::read(old);
            require(info && info->version() == QStringLiteral("2.1"), QStringLiteral("2.1 is not in place"));

            std::printf("  round %d: whole install (download, digest, expand, seal check, swap)  %7.2f s\n", round,
                        seconds);
            std::printf("  round %d: longest main-thread stall (max timer lateness)  %7.1f ms  during \"%s\"  "
                        "(target <= 50 ms)\n",
                        round, meter.maxMs(), qPrintable(meter.maxPhase()));
            std::printf("  round %d: p99 main-thread stall over %zu ticks             %7.1f ms\n", round,
                        meter.ticks(), meter.percentileMs(99));
            std::fflush(stdout);
            QDir(old).removeRecursively();
            QDir(places.appSupport + QStringLiteral("/Trash")).removeRecursively();
        }
        site.stop();
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_install_stall: %s\n", error.what());
        return 1;
    }
}
