#include "updates/Install.h"

#include "fennkit/Updates.h"
#include "platform/BundleInfo.h"
#include "platform/CodeSeal.h"
#include "platform/StopPoint.h"
#include "platform/Workspace.h"
#include "platform/ZipExpander.h"
#include "updates/Applications.h"
#include "updates/Closer.h"
#include "updates/Difference.h"
#include "updates/Download.h"
#include "updates/FreeSpace.h"
#include "updates/InstallLog.h"
#include "updates/PartialDownloads.h"
#include "updates/Swap.h"
#include "updates/WorkFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <exception>
#include <system_error>

namespace {

const QString& self = OwnApp::id;

// Runs the work on a worker thread: hashing or expanding a large archive must
// not stall the window.
// (A named future, awaited in its own statement: g++ 12 mishandles
// temporaries that live across a co_await.)
template <typename Work>
auto onWorker(Work work)
{
    return QtConcurrent::run(std::move(work));
}

} // namespace

Install::Install(Order order, Means means, JobBoard board)
    : m_order(std::move(order)), m_means(std::move(means)), m_board(std::move(board)),
      m_places(m_means.platform.workspace.places()), m_ledger(m_places)
{
}

QCoro::Task<InstallOutcome> Install::run()
{
    if (!rightApp())
        co_return stopped(Fail::wrongApp(m_order.name));
    // One install of an app at a time, whichever process runs it; held
    // until this install ends, dropped by the system if the process dies.
    const Result<std::optional<ProcessLock>> claim = m_ledger.claim(m_order.id);
    if (!claim)
        co_return stopped(claim.error());
    if (!claim.value())
        co_return stopped(Fail::alreadyInstalling(m_order.name));
    m_record = {.id = m_order.id, .work = WorkFolder::plan(m_places.temp)};
    if (const Result<void> noted = m_ledger.write(m_record); !noted)
        co_return stopped(noted.error());
    const auto work = WorkFolder::create(m_record.work);
    if (!work) {
        m_ledger.erase(m_order.id);
        co_return stopped(work.error());
    }
    const Outcome<QString> placed = co_await steps(**work);
    // Gone before the install ends, and not on this thread.
    auto removing = (*work)->removeOnWorker();
    co_await removing;
    if (m_downloaded) {
        // Up to gigabytes to unlink: not on this thread either.
        auto dropping = onWorker([cache = m_places.cache, release = m_order.release] {
            PartialDownloads(cache).forget(release);
        });
        co_await dropping;
    }
    if (m_settled)
        m_ledger.erase(m_order.id);
    if (!placed)
        co_return stopped(placed.error());
    // Last: relaunching quits this program.
    if (m_relaunch && m_means.relaunch)
        m_means.relaunch(*m_relaunch);
    if (m_order.from)
        co_return AppReverted{*placed, QString::fromStdString(m_order.release.version)};
    co_return AppInstalled{*placed, QString::fromStdString(m_order.release.version)};
}

QCoro::Task<Outcome<QString>> Install::steps(const WorkFolder& work)
{
    if (m_order.from)
        co_return co_await stepsBack(*m_order.from);
    const QString version = QString::fromStdString(m_order.release.version);
    if (Outcome<void> space = checkSpace(); !space)
        co_return space.error();
    m_board.show(Job::downloading(m_order.name, version));
    const Outcome<std::optional<QString>> assembled = co_await byDifference(work);
    if (!assembled)
        co_return assembled.error();
    if (*assembled)
        co_return co_await put(**assembled);
    const Outcome<QString> archive = co_await download(work.archive());
    if (!archive)
        co_return archive.error();
    // A whole archive is resumed by no one: it goes with this install, however it ends.
    m_downloaded = true;

    m_board.show(Job::checking());
    if (Outcome<void> size = checkSize(*archive); !size)
        co_return size.error();
    if (Outcome<void> digest = co_await checkDigest(*archive); !digest)
        co_return digest.error();
    if (Outcome<void> expanded = co_await expand(*archive, work.expansion()); !expanded)
        co_return expanded.error();
    const Outcome<QString> bundle = findBundle(work.expansion());
    if (!bundle)
        co_return bundle.error();
    if (Outcome<void> build = checkBundle(*bundle); !build)
        co_return build.error();
    if (Outcome<void> sealed = co_await checkSeal(*bundle); !sealed)
        co_return sealed.error();
    co_return co_await put(*bundle);
}

// The earlier copy is checked where it lies in the Trash, as a download is in
// the work folder, then takes the same way into place; the record names where
// it came from, so that however this ends it is in place or back in the Trash.
QCoro::Task<Outcome<QString>> Install::stepsBack(const QString& earlier)
{
    const QString version = QString::fromStdString(m_order.release.version);
    m_board.show(Job::checkingEarlier(m_order.name, version));
    if (Outcome<void> build = checkBundle(earlier); !build)
        co_return Fail::earlierChanged(m_order.name);
    if (Outcome<void> sealed = co_await checkSeal(earlier); !sealed) {
        if (const Fail* fail = std::get_if<Fail>(&sealed.error()))
            co_return Fail::earlierUnsealed(m_order.name, version).because(fail->reason);
        co_return sealed.error();
    }
    m_record.from = earlier;
    co_return co_await put(earlier);
}

QCoro::Task<Outcome<QString>> Install::put(const QString& bundle)
{
    if (m_order.id == self)
        co_return co_await putSelf(bundle);
    co_return co_await putApp(bundle);
}

Job Install::putting() const
{
    const QString version = QString::fromStdString(m_order.release.version);
    return m_order.from ? Job::goingBack(m_order.name, version) : Job::installing(m_order.name, version);
}

bool Install::rightApp() const
{
    const QStringList allowed = m_order.id == self ? QStringList{m_means.own.bundleID} : m_order.bundleIDs;
    return allowed.contains(QString::fromStdString(m_order.release.bundleID));
}

// Into the user's cache folder where there is one, so that a transfer that
// ends without success leaves its bytes for the next attempt to resume.
QCoro::Task<Outcome<QString>> Install::download(const QString& workArchive)
{
    const PartialDownloads partials(m_places.cache);
    const QString destination = partials.enabled() ? partials.fileFor(m_order.release) : workArchive;
    // On a worker: starting drops the app's older partial downloads, gigabytes to unlink.
    auto beginning = onWorker([partials, id = m_order.id, release = m_order.release] {
        return partials.begin(id, release);
    });
    const QByteArray held = co_await beginning;
    const JobBoard board = m_board;
    Download transfer(m_means.web, m_means.host, m_means.timing, [board](double f) { board.progress(f); });
    // A process that dies mid-transfer never settles its download below; the
    // record written now lets the next one resume. A small file synced to the
    // disk: on a worker, left to finish on its own.
    transfer.onValidator([partials, id = m_order.id, release = m_order.release](const QByteArray& validator) {
        static_cast<void>(QtConcurrent::run([=] { partials.name(id, release, validator); }));
    });
    Outcome<QString> file = co_await transfer.to(m_order.release, destination, held);
    if (Outcome<void> wanted = stillWanted(); !wanted)
        file = wanted.error();
    // The site's refusals and a file that isn't the release leave nothing worth
    // resuming; a broken transfer, or one given up, does.
    if (!file) {
        const bool worthResuming = !std::holds_alternative<Fail>(file.error());
        auto settling = onWorker([partials, worthResuming, id = m_order.id, release = m_order.release,
                                  validator = transfer.validator()] {
            if (worthResuming)
                partials.keep(id, release, validator);
            else
                partials.forget(release);
        });
        co_await settling;
    }
    co_return file;
}

// The new bundle put together from the installed copy's files and the
// archive's other members, then checked as every download is; nothing when
// that can't be done, and the whole archive comes instead. An update the
// whole download would complete never fails here.
QCoro::Task<Outcome<std::optional<QString>>> Install::byDifference(const WorkFolder& work)
{
    const std::optional<QString> none;
    const std::optional<QString> installed = installedCopy();
    if (!installed)
        co_return none;
    const JobBoard board = m_board;
    Difference difference({.web = m_means.web, .host = m_means.host, .timing = m_means.timing, .keys = m_means.keys,
                           .seal = m_means.platform.seal, .progress = [board](double f) { board.progress(f); }},
                          m_order.release, *installed);
    const Result<QString> bundle = co_await difference.assemble(work.path() + QStringLiteral("/parts.zip"),
                                                                work.expansion());
    if (Outcome<void> wanted = stillWanted(); !wanted)
        co_return wanted.error();
    if (!bundle) {
        if (Outcome<void> cleared = co_await giveWay(work, bundle.error().description); !cleared)
            co_return cleared.error();
        co_return none;
    }
    m_board.show(Job::checking());
    Outcome<void> checked = checkBundle(*bundle);
    if (checked)
        checked = co_await checkSeal(*bundle);
    if (!checked) {
        if (std::holds_alternative<Abandoned>(checked.error()))
            co_return checked.error();
        const Stop& stop = checked.error();
        const QString reason = std::holds_alternative<Fail>(stop) ? std::get<Fail>(stop).text + u' ' + std::get<Fail>(stop).reason
                                                                   : std::get<PlatformError>(stop).description;
        m_board.show(Job::downloading(m_order.name, QString::fromStdString(m_order.release.version)));
        if (Outcome<void> cleared = co_await giveWay(work, reason); !cleared)
            co_return cleared.error();
        co_return none;
    }
    StopPoint::reach("assembled");
    co_return std::optional(*bundle);
}

// The copy an update by difference starts from: the one being replaced.
std::optional<QString> Install::installedCopy() const
{
    if (m_order.id == self)
        return m_means.own.bundlePath;
    if (m_order.over && QFileInfo(*m_order.over).isDir())
        return m_order.over;
    return std::nullopt;
}

// Logged for the maker, never said to the user: the whole download follows,
// into an emptied work folder.
QCoro::Task<Outcome<void>> Install::giveWay(const WorkFolder& work, const QString& reason)
{
    qCWarning(installLog).noquote() << "The update of" << m_order.name << "by difference gave way to the whole download:"
                                    << reason;
    auto clearing = onWorker([parts = work.path() + QStringLiteral("/parts.zip"), expansion = work.expansion()] {
        QFile::remove(parts);
        QDir(expansion).removeRecursively();
    });
    co_await clearing;
    co_return stillWanted();
}

Outcome<void> Install::checkSpace() const
{
    // The archive, then its expansion beside it, which is at least as large
    // (an app's files compress to half or so; the expansion's own bound
    // catches the rest).
    const qint64 size = m_order.release.size;
    const std::optional<QString> short_ =
        FreeSpace::shortOf(m_places.temp, size > 0 ? 2 * size : 0);
    if (short_)
        return Fail::noSpace(m_order.name, *short_);
    return {};
}

Outcome<void> Install::checkSize(const QString& archive) const
{
    const QFileInfo info(archive);
    const qint64 size = info.exists() ? info.size() : -1;
    if (size != m_order.release.size)
        return Fail::mismatch();
    return {};
}

QCoro::Task<Outcome<void>> Install::checkDigest(const QString& archive) const
{
    const std::string path = QFile::encodeName(archive).toStdString();
    auto hashing = onWorker([path]() -> Outcome<std::string> {
        try {
            return Updates::sha256(path);
        } catch (const std::system_error& error) {
            return PlatformError{QString::fromLocal8Bit(error.code().message())};
        } catch (const std::exception& error) {
            return PlatformError{QString::fromLocal8Bit(error.what())};
        }
    });
    const Outcome<std::string> digest = co_await hashing;
    if (const Outcome<void> wanted = stillWanted(); !wanted)
        co_return wanted;
    if (!digest)
        co_return digest.error();
    if (*digest != m_order.release.sha256)
        co_return Fail::mismatch();
    StopPoint::reach("digested");
    co_return {};
}

QCoro::Task<Outcome<void>> Install::expand(const QString& archive, const QString& folder) const
{
    const ZipExpander& zip = m_means.platform.zip;
    // An app's files compress to a half or a third; sixteen times the listed
    // size (and 64 MiB for the smallest) leaves room for any honest build and
    // stops a zip bomb long before it fills the disk.
    const ExpansionLimits limits{.bytes = 16 * m_order.release.size + (qint64(64) << 20)};
    auto expanding = onWorker([&zip, archive, folder, limits] {
        const Result<void> expanded = zip.expand(archive, folder, limits);
        // Not needed past here. Removing a 1 GB file can block for a few
        // hundred ms: here, not on the main thread with the work folder.
        QFile::remove(archive);
        return expanded;
    });
    const Result<void> expanded = co_await expanding;
    if (const Outcome<void> wanted = stillWanted(); !wanted)
        co_return wanted;
    if (!expanded)
        co_return Fail::tool(QStringLiteral("ditto")).because(expanded.error().description);
    co_return {};
}

Outcome<QString> Install::findBundle(const QString& folder) const
{
    const QDir expansion(folder);
    if (!expansion.exists())
        return PlatformError{QStringLiteral("The folder \u201c%1\u201d doesn't exist.").arg(folder)};
    // Sorted by name, so the same archive always gives the same answer.
    const QStringList entries =
        expansion.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& entry : entries) {
        if (QFileInfo(entry).suffix() == QLatin1String("app"))
            return expansion.filePath(entry);
    }
    return Fail::notTheBuild();
}

Outcome<void> Install::checkBundle(const QString& bundle) const
{
    const std::optional<BundleInfo> info = QFileInfo(bundle).isDir() ? BundleInfo::read(bundle) : std::nullopt;
    const Release& release = m_order.release;
    if (!info || info->identifier() != QString::fromStdString(release.bundleID)
        || info->version() != QString::fromStdString(release.version)
        || info->build() != QString::fromStdString(release.build))
        return Fail::notTheBuild();
    return {};
}

QCoro::Task<Outcome<void>> Install::checkSeal(const QString& bundle) const
{
    const CodeSeal& seal = m_means.platform.seal;
    auto verifying = onWorker([&seal, bundle] {
        StopPoint::reach("verifying");
        return seal.verify(bundle);
    });
    const Result<void> verified = co_await verifying;
    if (const Outcome<void> wanted = stillWanted(); !wanted)
        co_return wanted;
    if (!verified)
        co_return Fail::tool(QStringLiteral("codesign")).because(verified.error().description);
    co_return {};
}

QCoro::Task<Outcome<QString>> Install::putApp(const QString& bundle)
{
    const QString target = m_order.over.value_or(
        Applications::home(m_places, QFileInfo(bundle).fileName()));
    QSet<QString> ids(m_order.bundleIDs.cbegin(), m_order.bundleIDs.cend());
    ids.insert(QString::fromStdString(m_order.release.bundleID));

    Closer closer(m_means.platform.running, m_means.timing);
    const Outcome<bool> wasRunning = co_await closer.close(ids, m_order.name, m_board);
    if (!wasRunning)
        co_return wasRunning.error();

    if (const Outcome<void> swapped = co_await swapInto(bundle, target); !swapped)
        co_return swapped.error();
    if (*wasRunning)
        m_means.platform.workspace.open(target); // an app that won't start again is the user's to open
    co_return target;
}

QCoro::Task<Outcome<QString>> Install::putSelf(const QString& bundle)
{
    if (!m_means.own.bundlePath)
        co_return PlatformError{QStringLiteral("This copy doesn't run from an app bundle.")};
    const QString target = *m_means.own.bundlePath;
    if (const Outcome<void> swapped = co_await swapInto(bundle, target); !swapped)
        co_return swapped.error();
    m_relaunch = target;
    co_return target;
}

QCoro::Task<Outcome<void>> Install::swapInto(const QString& bundle, const QString& target)
{
    m_board.show(putting());
    Swap swap({m_means.platform.trash, m_means.platform.registry, m_ledger}, m_record);
    const Outcome<void> swapped = co_await swap.into(bundle, target);
    m_settled = swap.settled();
    if (swapped)
        m_board.remove();
    co_return swapped;
}

Outcome<void> Install::stillWanted() const
{
    if (!m_board.updaterAlive())
        return Abandoned{};
    return {};
}

InstallOutcome Install::stopped(const Stop& stop) const
{
    if (const Fail* fail = std::get_if<Fail>(&stop))
        return InstallFailed{fail->text, fail->reason};
    if (const PlatformError* error = std::get_if<PlatformError>(&stop))
        return InstallFailed{m_order.from ? Fail::couldNotGoBack(m_order.name, error->description)
                                          : Fail::couldNotUpdate(m_order.name, error->description),
                             error->description};
    return Abandoned{};
}
