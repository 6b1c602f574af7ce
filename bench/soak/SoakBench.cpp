// A soak of installs and updates: many cycles of Updater::install against
// fenn-site, each with a fault picked at random (drops, a stall past the
// no-progress time-out, a redirect off the site or to plain http, a corrupted
// or shortened archive, a child process that installs and is killed with
// SIGKILL at a random moment, or none), with the Linux platform objects in a
// temporary home. After every cycle the app is checked at its place (after a
// kill, once what the dead install left is settled, as the next start would);
// at the end, open descriptors and resident memory are compared with an early
// cycle.
//
//   bench_soak [--cycles N] [--seed N] [--dir FOLDER] [--verbose 1]
//              [--max-fd-growth N] [--max-rss-growth-mib N]
//
// The seed is printed first; giving it again replays the same faults in the
// same order. Exits 1 at the first cycle whose outcome is wrong, or when
// descriptors or memory grew beyond the bounds.

#include "Bench.h"
#include "BenchClock.h"
#include "BenchHome.h"
#include "BenchOptions.h"
#include "Command.h"
#include "Filler.h"
#include "ProcMemory.h"
#include "Scratch.h"

#include "SiteClient.h"
#include "SiteProcess.h"

#include "fennkit/Release.h"
#include "platform/BundleInfo.h"
#include "platform/CodeSeal.h"
#include "platform/SystemPlatform.h"
#include "updates/InstallLedger.h"
#include "updates/Leftovers.h"
#include "updates/Updater.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <malloc.h>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <thread>

using Bench::require;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// The id is the key in the jobs, the releases, the installed versions and the ledger; the name
// makes the bundle's and the archive's file names; the bundleID goes into Info.plist and is what
// the install is told to expect.
struct App {
    QString id;
    QString name;
    QString bundleID;
};

// Cycles pick from this by index, so changing the order or the number of entries changes what a
// given seed replays.
const std::array<App, 3> apps{{
    {QStringLiteral("orvane"), QStringLiteral("Orvane"), QStringLiteral("com.varnfenn.Orvane")},
    {QStringLiteral("kestrum"), QStringLiteral("Kestrum"), QStringLiteral("com.varnfenn.Kestrum")},
    {QStringLiteral("lunavo"), QStringLiteral("Lunavo"), QStringLiteral("com.varnfenn.Lunavo")},
}};

// The two releases of each app the cycles alternate between.
const std::array<std::pair<QString, QString>, 2> versions{{{QStringLiteral("2.0"), QStringLiteral("200")},
                                                           {QStringLiteral("2.1"), QStringLiteral("210")}}};

// Kill differs from the others: it sets nothing on the site and runs the install in a child
// process, which is judged by what it leaves on disk.
enum class Fault { None, Drops, FourDrops, Stall, OffSite, PlainHttp, Corrupt, Short, Kill };

// Looked up with at(), which throws on a missing key, so a new fault needs an entry here as well.
const std::map<Fault, const char*> faultNames{
    {Fault::None, "none"},          {Fault::Drops, "drops"},           {Fault::FourDrops, "four drops"},
    {Fault::Stall, "stall"},        {Fault::OffSite, "off-site redirect"}, {Fault::PlainHttp, "http redirect"},
    {Fault::Corrupt, "corrupt archive"}, {Fault::Short, "short archive"}, {Fault::Kill, "killed"},
};

// The outcome an install has to reach under each fault. Up to three drops or one stall must be
// survived, while a fourth drop must fail it. Kill gives false here, but main never asks about it.
bool succeeds(Fault fault)
{
    return fault == Fault::None || fault == Fault::Drops || fault == Fault::Stall;
}

QString fennRelease()
{
    return QStringLiteral(VF_FENN_RELEASE);
}

QString fixture(const QString& name)
{
    return QStringLiteral(VF_FIXTURES_DIR) + QLatin1Char('/') + name;
}

// A short write counts as a failure, just as a failed open does. Truncating matters when a cut
// archive is written over the full one: the old tail would otherwise stay.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    require(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(),
            QStringLiteral("cannot write ") + path);
}

// A small sealed bundle of the app at that version, packed for the site;
// returns the release the update list would name.
Release makeRelease(const App& app, const QString& version, const QString& build, const QString& staging,
                    const QString& siteRoot, const QString& urlPath, const QString& url)
{
    // Both versions of an app are built at this same path, so each starts from an empty bundle.
    const QString bundle = staging + QLatin1Char('/') + app.name + QStringLiteral(".app");
    QDir(bundle).removeRecursively();
    require(QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS")) &&
                QDir().mkpath(bundle + QStringLiteral("/Contents/Resources")),
            QStringLiteral("cannot create ") + bundle);
    // The version written here is what BundleInfo::read finds after an install, and so how the
    // soak tells which release is in place. The four values go in with one arg() call, which fills
    // both uses of %2 with the name.
    writeFile(bundle + QStringLiteral("/Contents/Info.plist"),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n"
                             "<key>CFBundleIdentifier</key><string>%1</string>\n"
                             "<key>CFBundleName</key><string>%2</string>\n"
                             "<key>CFBundleExecutable</key><string>%2</string>\n"
                             "<key>CFBundlePackageType</key><string>APPL</string>\n"
                             "<key>CFBundleShortVersionString</key><string>%3</string>\n"
                             "<key>CFBundleVersion</key><string>%4</string>\n</dict></plist>\n")
                  .arg(app.bundleID, app.name, version, build)
                  .toUtf8());
    const QString executable = bundle + QStringLiteral("/Contents/MacOS/") + app.name;
    writeFile(executable, "#!/bin/sh\nexit 0\n");
    // A file newly made by QFile has no execute permission, so it is added here.
    QFile::setPermissions(executable, Filler::executable);
    // Large enough that drops and stalls land in the middle of a transfer.
    Filler filler;
    filler.write(bundle + QStringLiteral("/Contents/Resources/data.bin"), 600 * 1024);
    filler.write(bundle + QStringLiteral("/Contents/Resources/notes.txt"), 20 * 1024, Filler::Kind::TextLike);
    // Signed with the private half of the key whose public half trustedKeys() returns. It must
    // come before pack, so that the archive holds the sealed bundle.
    Command::run(fennRelease(), {QStringLiteral("seal"), bundle, QStringLiteral("--key"),
                                 fixture(QStringLiteral("keys/primary.key"))});
    // pack writes the archive under the site's root and prints the release entry, which becomes
    // the return value. The URL passed in must name the same path, or the entry would point
    // elsewhere.
    const QByteArray entry = Command::run(
        fennRelease(), {QStringLiteral("pack"), bundle, QStringLiteral("--url"), url, QStringLiteral("--min-macos"),
                        QStringLiteral("14"), QStringLiteral("-o"), siteRoot + urlPath});
    QDir(bundle).removeRecursively();
    // Output that is not valid JSON throws here, so a failed pack can't pass as an empty release.
    return nlohmann::json::parse(entry.toStdString()).get<Release>();
}

// Listing the folder opens a descriptor of its own. It does so at each count, so the difference
// between two counts is not affected.
int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

// Bytes the allocator has handed out and not had back, in every arena: grows
// with a leak, unlike the resident size, which also holds freed pieces.
double heapInUse()
{
    // glibc serves large blocks straight from mmap and counts them in hblkhd, not in uordblks.
    // Without the sum, a leak of large buffers would not show.
    const struct mallinfo2 info = ::mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

// Also takes differences: a process that shrank gives a negative growth, which stays within its
// bound.
double mib(double bytes)
{
    return bytes / 1048576.0;
}

// The soak and its killed children both build their places from the same root here, so a child
// installs into the very folders the soak then inspects.
Places placesIn(const QString& root)
{
    return {.home = root + QStringLiteral("/home"),
            .applications = root + QStringLiteral("/Applications"),
            .appSupport = root + QStringLiteral("/home/.local/share"),
            .temp = root + QStringLiteral("/tmp")};
}

// Trimmed because a key file may end in a newline, which is not part of the key. The same list
// goes to the platform and to the updater's site settings.
std::vector<std::string> trustedKeys()
{
    return {Bench::read(fixture(QStringLiteral("keys/primary.pub"))).trimmed().toStdString()};
}

// This machine's platform over the scratch home.
struct Machine : SystemPlatform {
    explicit Machine(const Places& places) : SystemPlatform(places, trustedKeys()) {}
};

// The updater is given the preferences as a bare pointer, so they must outlive it. Both callers
// declare the machine and the preferences before the updater, which is therefore destroyed first.
Updater::Setup setupOn(const Machine& machine, const QUrl& site, QSettings* preferences)
{
    Timing timing;
    // Stalls end at the time-out, not after minutes; retry waits are skipped.
    timing.requestTimeout = 1s;
    // A coroutine that finishes at once, so retries follow each other without a pause. It captures
    // nothing, so nothing can go out of scope under it.
    timing.sleep = [](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; };
    return Updater::Setup{
        .site = {.baseURL = site, .host = QStringLiteral("localhost"), .keys = trustedKeys(),
                 .extraCA = SiteProcess::tlsPem(QStringLiteral("ca.pem"))},
        .platform = machine.platform(),
        .own = {},
        .systemMajor = 26,
        .preferences = preferences,
        .timing = timing,
        .relaunch = [](const QString&) {},
        .startChecking = false,
    };
}

// The child of a kill fault: one install, in a process of its own, until the
// soak kills it.
int childInstall(const BenchOptions& options, int argc, char** argv)
{
    const QString root = options.text("--child-root", QString());
    const Places places = placesIn(root);
    // Before the application and the platform objects are made, so that they find the scratch home
    // and not the real one.
    BenchHome::enter(places.home);
    QCoreApplication app(argc, argv);
    // The parent hands over the whole release as JSON, so the child needs no manifest and no check
    // of its own.
    const Release release =
        nlohmann::json::parse(options.text("--child-release", QString()).toStdString()).get<Release>();
    const QString over = options.text("--child-over", QString());
    const Machine machine(places);
    // A settings file of its own, as the soak keeps preferences.ini open while the child runs.
    QSettings preferences(root + QStringLiteral("/child.ini"), QSettings::IniFormat);
    Updater updater(setupOn(machine, QUrl(options.text("--child-site", QString())), &preferences));
    // An empty --child-over stands for a first install, since an argument can't carry a missing
    // value. Any other value is the path of the copy to replace.
    QCoro::waitFor(updater.install(options.text("--child-id", QString()), release,
                                   over.isEmpty() ? std::nullopt : std::optional(over),
                                   options.text("--child-name", QString()),
                                   {QString::fromStdString(release.bundleID)}));
    // The same status whether or not the install worked: the parent ignores it and reads the disk.
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The soak starts this same program as its child. The test comes first, so a child makes no
    // scratch folder and no site of its own.
    if (!BenchOptions(argc, argv).text("--child-root", QString()).isEmpty())
        return childInstall(BenchOptions(argc, argv), argc, argv);
    return Bench::run("bench_soak", [&] {
        const BenchOptions options(argc, argv);
        const int cycles = int(options.number("--cycles", 200));
        // Masked to 31 bits, so the printed seed is never negative and can be given back to --seed
        // as it stands.
        const auto seed = std::uint64_t(options.number("--seed", qint64(std::random_device()() & 0x7fffffff)));
        const bool verbose = options.number("--verbose", 0) != 0;
        const int maxFdGrowth = int(options.number("--max-fd-growth", 4));
        const double maxRssGrowth = double(options.number("--max-rss-growth-mib", 16));
        require(cycles > 0, QStringLiteral("--cycles must be at least 1"));

        const Scratch scratch(options.parent(), QStringLiteral("soak"));
        const Places places = placesIn(scratch.path());
        BenchHome::enter(places.home);
        // The installs' locks in a runtime folder of the soak's own, which its children share.
        const QString runtime = scratch.path(QStringLiteral("run"));
        // Open to the owner alone, as the XDG rules ask of a runtime folder.
        require(QDir().mkpath(runtime) && QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner),
                QStringLiteral("cannot create ") + runtime);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        QCoreApplication app(argc, argv);

        const QString siteRoot = scratch.path(QStringLiteral("site"));
        const QString staging = scratch.path(QStringLiteral("staging"));
        for (const QString& folder : {places.applications, places.homeApplications(), places.temp, staging,
                                      siteRoot + QStringLiteral("/releases"), scratch.path(QStringLiteral("pristine"))})
            require(QDir().mkpath(folder), QStringLiteral("cannot create ") + folder);

        SiteProcess site(siteRoot);
        require(site.start(), QStringLiteral("fenn-site did not start: ") + QString::fromUtf8(site.output()));
        SiteClient admin;
        // A refused fault ends the soak, because the cycle would otherwise run without it and be
        // judged by the wrong outcome.
        const auto addFault = [&](const QJsonObject& fault) {
            require(admin.post(site.url(QStringLiteral("/_admin/faults")), QJsonDocument(fault).toJson()).status == 200,
                    QStringLiteral("the site refused a fault"));
        };

        std::printf("soak: %d install and update cycles against fenn-site, seed %llu (--seed %llu replays them)\n",
                    cycles, static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed));
        std::fflush(stdout);

        // Releases, with a pristine copy of each archive to restore after a
        // cycle that corrupts it.
        std::map<std::pair<QString, int>, Release> releases;
        for (const App& a : apps) {
            for (int v = 0; v < 2; ++v) {
                const QString path = QStringLiteral("/releases/%1-%2.zip").arg(a.name, versions[v].first);
                // Keyed by app and by index into versions, so a cycle finds the release to install
                // from the two numbers it has picked.
                releases[{a.id, v}] = makeRelease(a, versions[v].first, versions[v].second, staging, siteRoot, path,
                                                  site.url(path).toString());
                // mid(9) cuts off "/releases": "/releases/Orvane-2.0.zip" becomes
                // "/Orvane-2.0.zip". The copy is taken before the first cycle, while the archive
                // is still whole.
                require(QFile::copy(siteRoot + path, scratch.path(QStringLiteral("pristine")) + path.mid(9)),
                        QStringLiteral("cannot keep a copy of ") + path);
            }
        }

        const Machine machine(places);
        const CodeSeal& seal = machine.platform().seal;
        QSettings preferences(scratch.path(QStringLiteral("preferences.ini")), QSettings::IniFormat);
        // One updater serves all the cycles that aren't killed, so whatever it might keep from
        // each adds up in this process, where the final figures can show it.
        Updater updater(setupOn(machine, site.base(), &preferences));
        const InstallLedger ledger(places);

        std::mt19937_64 random(seed);
        // Gives 0 to below - 1; below must not be 0. The standard fixes the numbers mt19937_64
        // produces but not how its distributions use them, so a plain remainder keeps a seed's
        // replay the same with another library. The order of the calls counts as well: one more
        // pick shifts all that follow.
        const auto pick = [&random](int below) { return int(random() % std::uint64_t(below)); };
        const std::array<Fault, 9> faults{Fault::None,    Fault::Drops,     Fault::FourDrops, Fault::Stall,
                                          Fault::OffSite, Fault::PlainHttp, Fault::Corrupt,   Fault::Short,
                                          Fault::Kill};
        int killedBefore = 0; // kills that left the old copy (or none) in place
        int killedAfter = 0;  // kills that came after the new copy was in place
        int endedFirst = 0;   // children that had ended before their kill
        std::vector<double> settleTimes;

        // Reading an app that has no entry yet adds an empty one, which means that nothing is in
        // place.
        std::map<QString, std::optional<int>> installed; // the version index in place, per app
        std::map<Fault, int> seen;
        int succeeded = 0;
        int failed = 0;
        int baselineFds = 0;
        double baselineRss = 0;
        double baselineHeap = 0;
        // The first cycles fill caches and pools that then stay, so growth is counted from the
        // twelfth. A shorter run takes its last cycle as the baseline.
        const int baselineCycle = std::min(cycles, 12);
        double slowest = 0;

        const double total = BenchClock::seconds([&] {
            for (int cycle = 1; cycle <= cycles; ++cycle) {
                const App& a = apps[std::size_t(pick(3))];
                const std::optional<int> before = installed[a.id];
                // An installed app goes to the other version: from index 0 to 1 - 0 = 1, and next
                // time from 1 back to 0. Half the updates may thus go from 2.1 to 2.0, which works
                // because the release is handed straight to install. With nothing in place, either
                // version may come first.
                const int target = before ? 1 - *before : pick(2);
                const Release& release = releases[{a.id, target}];
                const QString urlPath = QStringLiteral("/releases/%1-%2.zip").arg(a.name, versions[target].first);
                const QString archive = siteRoot + urlPath;
                const Fault fault = faults[std::size_t(pick(int(faults.size())))];
                ++seen[fault];

                QString detail;
                switch (fault) {
                case Fault::None:
                    break;
                case Fault::Drops: {
                    const int times = 1 + pick(3);
                    // From 1 to size - 1, so the connection breaks after the first byte and before
                    // the last.
                    const int after = 1 + pick(int(release.size) - 1);
                    addFault({{u"path"_s, urlPath}, {u"kind"_s, u"drop"_s}, {u"after"_s, after}, {u"times"_s, times}});
                    detail = QStringLiteral(" x%1 after %2").arg(times).arg(after);
                    break;
                }
                case Fault::FourDrops: {
                    // Below a quarter of the archive, so that four drops can't add up to a whole
                    // transfer even if each retry resumes where the last one ended. For 600,000
                    // bytes, after is at most 149,999, and four such pieces make 599,996.
                    const int after = pick(int(release.size) / 4);
                    addFault({{u"path"_s, urlPath}, {u"kind"_s, u"drop"_s}, {u"after"_s, after}, {u"times"_s, 4}});
                    detail = QStringLiteral(" after %1").arg(after);
                    break;
                }
                case Fault::Stall: {
                    const int after = pick(int(release.size));
                    // The 4 s pause is well past the 1 s time-out set in setupOn, so it is the
                    // time-out that ends the request and not the site going on.
                    addFault({{u"path"_s, urlPath}, {u"kind"_s, u"stall"_s}, {u"ms"_s, 4000}, {u"after"_s, after}, {u"times"_s, 1}});
                    detail = QStringLiteral(" after %1").arg(after);
                    break;
                }
                case Fault::OffSite:
                    // The same server and port under another host name, so the name is all the
                    // updater has to refuse it by. Set for one request: an updater that merely
                    // tried again would get the archive, and the cycle would count as wrong.
                    addFault({{u"path"_s, urlPath}, {u"kind"_s, u"redirect"_s},
                              {u"location"_s, QStringLiteral("https://127.0.0.1:%1%2").arg(site.port()).arg(urlPath)},
                              {u"times"_s, 1}});
                    break;
                case Fault::PlainHttp:
                    // Host, port and path stay as they were; the scheme alone differs.
                    addFault({{u"path"_s, urlPath}, {u"kind"_s, u"redirect"_s},
                              {u"location"_s, QStringLiteral("http://localhost:%1%2").arg(site.port()).arg(urlPath)},
                              {u"times"_s, 1}});
                    break;
                case Fault::Corrupt: {
                    QByteArray bytes = Bench::read(archive);
                    const int at = pick(int(bytes.size()));
                    // The mask is 1 to 255 and never 0, so the byte is sure to change: 0x41 with
                    // mask 0x01 becomes 0x40.
                    bytes[at] = char(bytes[at] ^ (1 + pick(255)));
                    writeFile(archive, bytes);
                    detail = QStringLiteral(" at %1").arg(at);
                    break;
                }
                case Fault::Short: {
                    const QByteArray bytes = Bench::read(archive);
                    // From 0 to size - 1, so at least one byte is missing; 0 leaves an empty
                    // archive.
                    const int keep = pick(int(bytes.size()));
                    writeFile(archive, bytes.left(keep));
                    detail = QStringLiteral(" to %1").arg(keep);
                    break;
                }
                case Fault::Kill:
                    break;
                }

                // A first install goes to the (writable) system Applications folder.
                const QString place = places.applications + QLatin1Char('/') + a.name + QStringLiteral(".app");
                const QString what = QStringLiteral("cycle %1: %2 %3 %4, %5%6")
                                         .arg(cycle)
                                         .arg(before ? QStringLiteral("update of") : QStringLiteral("install of"), a.name,
                                              versions[target].first, QString::fromLatin1(faultNames.at(fault)), detail);
                if (fault == Fault::Kill) {
                    // A child starts and installs; it is killed at a random
                    // moment of the 0.3-1 s that takes here, or after its end.
                    const int afterMs = pick(1200);
                    nlohmann::json entry = release;
                    QProcess child;
                    child.setProcessEnvironment(BenchHome::environment(places.home));
                    child.setStandardOutputFile(QProcess::nullDevice());
                    // Starts this same program, with --child-root sending main to childInstall.
                    // The release goes along as JSON, and the path of the old copy is empty for a
                    // first install.
                    child.start(QCoreApplication::applicationFilePath(),
                                {QStringLiteral("--child-root"), scratch.path(), QStringLiteral("--child-site"),
                                 site.base().toString(), QStringLiteral("--child-release"),
                                 QString::fromStdString(entry.dump()), QStringLiteral("--child-id"), a.id,
                                 QStringLiteral("--child-name"), a.name, QStringLiteral("--child-over"),
                                 before ? place : QString()});
                    require(child.waitForStarted(), QStringLiteral("the child did not start"));
                    // Serves as the random delay: it returns after afterMs, or earlier if the
                    // child ends by itself.
                    child.waitForFinished(afterMs);
                    const bool ended = child.state() == QProcess::NotRunning;
                    endedFirst += ended ? 1 : 0;
                    child.kill(); // its own pid, SIGKILL
                    // Until it has ended, however long a disk write holds the kill back.
                    child.waitForFinished(-1);
                    // What the next start does: settle what the dead install left.
                    QStringList settled;
                    // Timed because a real start would have to wait for this work. The list it
                    // returns is used in the failure message below.
                    const double settle =
                        BenchClock::seconds([&] { settled = Leftovers(places, machine.platform().trash).clear(); });
                    settleTimes.push_back(settle);
                    const auto info = BundleInfo::read(place);
                    // Read from the disk, since a killed child can't report. Any version but the
                    // target's is taken to be the other one, and an unreadable or missing bundle
                    // gives no value.
                    const std::optional<int> now =
                        !info ? std::nullopt
                              : std::optional(info->version() == versions[target].first ? target : 1 - target);
                    // A kill may leave a first install with nothing in place, but an update must
                    // leave the old copy or the new one.
                    require(!before || now, what + QStringLiteral(": killed, and nothing is at ") + place);
                    if (now == std::optional(target) && before != now)
                        ++killedAfter;
                    else
                        ++killedBefore;
                    // Whatever the kill left becomes the starting point of this app's next cycle,
                    // and what the checks below expect.
                    installed[a.id] = now;
                    // Settling should have emptied the ledger. If a record is still there, the
                    // block gathers what explains it and then ends the soak: whether the lock can
                    // be claimed now, and which processes have it open.
                    if (!ledger.recorded().isEmpty()) {
                        const auto again = ledger.claim(a.id);
                        const QString state = !again ? again.error().description
                                                     : again.value() ? u"lock free now"_s : u"lock still held"_s;
                        QString holders;
                        // Entries that aren't processes have no fd folder, and other users' can't
                        // be read; both give an empty list and add nothing.
                        for (const QString& pid : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
                            const QString fds = u"/proc/"_s + pid + u"/fd"_s;
                            for (const QFileInfo& fd : QDir(fds).entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
                                if (fd.symLinkTarget().endsWith(a.id + u".lock"_s))
                                    holders += u" "_s + pid + u":"_s + QString::fromUtf8(Bench::read(u"/proc/"_s + pid + u"/cmdline"_s).replace('\0', ' ').left(120));
                            }
                        }
                        require(false, what + QStringLiteral(": an install record stayed (") +
                                           settled.join(QStringLiteral("; ")) + u"; "_s + state + holders + u')');
                    }
                    // Looks for names such as ".Orvane.app." with anything after. They begin with
                    // a dot, so they are not listed without QDir::Hidden.
                    const QStringList beside =
                        QDir(places.applications).entryList({u"."_s + a.name + u".app.*"_s}, QDir::AllEntries | QDir::Hidden);
                    require(beside.isEmpty(), what + QStringLiteral(": left beside the app: ") + beside.join(u' '));
                    if (verbose)
                        std::printf("  %s after %d ms: %s in place%s, settled in %.3f s\n", qPrintable(what), afterMs,
                                    now ? qPrintable(versions[*now].first) : "nothing", ended ? " (it had ended)" : "",
                                    settle);
                }
                // A killed cycle has had its install in the child, so nothing runs here and its
                // time of 0 leaves the slowest one as it was.
                const double seconds = fault == Fault::Kill ? 0 : BenchClock::seconds([&] {
                    QCoro::waitFor(updater.install(a.id, release, before ? std::optional(place) : std::nullopt, a.name,
                                                   {a.bundleID}));
                });
                slowest = std::max(slowest, seconds);

                // Every cycle leaves the site as it was.
                require(admin.post(site.url(QStringLiteral("/_admin/reset")), "{}").status == 200,
                        QStringLiteral("the site did not reset"));
                if (fault == Fault::Corrupt || fault == Fault::Short) {
                    // QFile::copy doesn't write over an existing file, so the damaged archive has
                    // to go first.
                    QFile::remove(archive);
                    require(QFile::copy(scratch.path(QStringLiteral("pristine")) + urlPath.mid(9), archive),
                            QStringLiteral("cannot restore ") + archive);
                }

                // An install that worked leaves no job behind, while a failed one stays with its
                // status. In a killed cycle this updater did nothing, and a job found here may
                // date from an earlier cycle, which is why Kill is left out of the checks below.
                const auto job = updater.jobs().constFind(a.id);
                const bool ok = job == updater.jobs().cend();
                const QString outcome = ok ? QStringLiteral("installed") : job->status;
                if (fault != Fault::Kill) {
                    if (verbose)
                        std::printf("  %s: %s (%.2f s)\n", qPrintable(what), qPrintable(outcome), seconds);
                    // Works both ways: an install that succeeds despite a corrupt archive ends the
                    // soak just as one that fails without a fault does.
                    require(ok == succeeds(fault), what + QStringLiteral(": ") + outcome);
                    require(ok || job->failed, what + QStringLiteral(": the job neither ended nor failed"));
                    if (ok) {
                        // Set on success alone. After a failed update the entry still names the
                        // old version, so the checks below require the old copy to be there,
                        // whole.
                        installed[a.id] = target;
                        ++succeeded;
                    } else {
                        ++failed;
                    }
                }

                // The app at its place is the version it should be and passes
                // its seal; a failed first install leaves nothing there.
                const auto now = installed[a.id];
                if (now) {
                    const auto info = BundleInfo::read(place);
                    require(info && info->version() == versions[*now].first,
                            what + QStringLiteral(": not version ") + versions[*now].first + QStringLiteral(" at ") +
                                place);
                    // The version comes from Info.plist alone; the seal shows whether the rest of
                    // the bundle arrived intact too.
                    const auto sealed = seal.verify(place);
                    require(sealed.ok(), what + QStringLiteral(": the seal fails: ") +
                                             (sealed.ok() ? QString() : sealed.error().description));
                } else {
                    require(!QFileInfo::exists(place), what + QStringLiteral(": something left at ") + place);
                }
                // Killed children use this folder as well, so what a dead install left here
                // counts, hidden files included.
                const QStringList left = QDir(places.temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
                require(left.isEmpty(), what + QStringLiteral(": left in the temporary folder: ") + left.join(u' '));
                // Replaced copies go to the Trash; empty it so the disk stays flat.
                QDir(places.appSupport + QStringLiteral("/Trash")).removeRecursively();

                // Taken at the end of the cycle, after the Trash is emptied, so the final figures
                // compare like with like.
                if (cycle == baselineCycle) {
                    baselineFds = openDescriptors();
                    baselineRss = ProcMemory::residentBytes();
                    baselineHeap = heapInUse();
                }
                if (!verbose && (cycle % 20 == 0 || cycle == cycles)) {
                    std::printf("  after cycle %3d: %d installed, %d failed as they should; %d descriptors, "
                                "resident %.1f MiB, heap in use %.2f MiB\n",
                                cycle, succeeded, failed, openDescriptors(), mib(ProcMemory::residentBytes()),
                                mib(heapInUse()));
                    std::fflush(stdout);
                }
            }
        });

        // Read before the summary and while the updater and the site still exist, as they did at
        // the baseline.
        const int fds = openDescriptors();
        const double rss = ProcMemory::residentBytes();
        const double heap = heapInUse();
        std::printf("faults:");
        for (const auto& [fault, count] : seen)
            std::printf(" %s %d;", faultNames.at(fault), count);
        std::printf("\n");
        std::printf("cycles %d in %.1f s (slowest %.2f s): %d installed, %d failed as their fault requires\n", cycles,
                    total, slowest, succeeded, failed);
        // Sorted for the median and the maximum below. The median is the element at size / 2, the
        // upper of the middle two when the count is even: index 2 of 4.
        std::sort(settleTimes.begin(), settleTimes.end());
        std::printf("killed children: %d (%d had ended first), the old copy (or none) in place %d times, the new one "
                    "%d times; settling what they left: median %.1f ms, slowest %.1f ms\n",
                    int(settleTimes.size()), endedFirst, killedBefore, killedAfter,
                    settleTimes.empty() ? 0.0 : 1000 * settleTimes[settleTimes.size() / 2],
                    settleTimes.empty() ? 0.0 : 1000 * settleTimes.back());
        int present = 0;
        for (const App& a : apps) {
            // Tests whether there is a value, not what it is, so index 0, version 2.0, counts as
            // present.
            if (const auto v = installed[a.id]) {
                ++present;
                std::printf("  %s %s in place, seal passes\n", qPrintable(a.name), qPrintable(versions[*v].first));
            } else {
                std::printf("  %s never installed\n", qPrintable(a.name));
            }
        }
        std::printf("temporary folder: empty after every cycle\n");
        std::printf("descriptors: %d after cycle %d, %d at the end (growth %+d, bound %d)\n", baselineFds,
                    baselineCycle, fds, fds - baselineFds, maxFdGrowth);
        std::printf("resident memory: %.1f MiB after cycle %d, %.1f MiB at the end (growth %+.1f MiB, bound %.0f MiB); "
                    "peak %.1f MiB\n",
                    mib(baselineRss), baselineCycle, mib(rss), mib(rss - baselineRss), maxRssGrowth,
                    mib(ProcMemory::peakBytes()));
        // Growth of 1 MiB over the 188 cycles from 12 to 200 prints as about 5.4 KiB a cycle. The
        // lower limit of 1 avoids dividing by zero when the baseline is the last cycle. This
        // figure is for reading; no bound is set on it.
        std::printf("heap in use: %.2f MiB after cycle %d, %.2f MiB at the end (growth %+.2f MiB, %+.1f KiB a cycle)\n",
                    mib(baselineHeap), baselineCycle, mib(heap), mib(heap - baselineHeap),
                    (heap - baselineHeap) / 1024.0 / std::max(1, cycles - baselineCycle));
        // The bounds are checked after all figures are out, so a soak that fails on growth still
        // shows them.
        std::fflush(stdout);
        // A short run may fairly miss an app, or pick it only with faults that make the install
        // fail, so this is asked of 30 cycles or more.
        require(cycles < 30 || present == int(apps.size()), QStringLiteral("not every app was installed"));
        require(fds - baselineFds <= maxFdGrowth, QStringLiteral("open descriptors grew"));
        require(mib(rss - baselineRss) <= maxRssGrowth, QStringLiteral("resident memory grew"));
        site.stop();
    });
}
