/*
 * Builds the new bundle from the installed copy and the parts of the archive that differ. assemble
 * runs the steps in a fixed order: check the installed copy, fetch the archive's directory, fetch
 * and verify the new seal, plan, fetch the planned members, build. Fetched bytes land in one local
 * file at their archive offsets, which lets each step read them back by the offsets in the
 * directory. File work runs on worker threads and reports failures as values, and the first
 * failure ends the whole attempt.
 */
#include "updates/Difference.h"

#include "fennkit/BundleAssembly.h"
#include "fennkit/BundleTree.h"
#include "fennkit/SignedSeal.h"
#include "fennkit/SymlinkCheck.h"
#include "fennkit/ZipDirectory.h"
#include "fennkit/ZipMemberData.h"
#include "platform/CodeSeal.h"
#include "updates/ProgressSteps.h"

#include <QDir>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <fcntl.h>

#include <exception>
#include <system_error>

namespace {

// A seal listing of a bundle with hundreds of thousands of files stays far below this.
constexpr std::uint64_t sealLimit = 64 * 1024 * 1024;

using Span = RangeFetch::Span;

// The system calls and fennkit take file names as bytes, so the text goes through Qt's file name
// encoding.
std::string path(const QString& text)
{
    return QFile::encodeName(text).toStdString();
}

// Runs fennkit's work, which throws, and hands back its reason.
template <typename T, typename Work>
Result<T> guarded(Work work)
{
    // The exception is caught inside the worker, so the coroutine that awaits it gets an error
    // value to test. What isn't derived from std::exception still passes through.
    try {
        return work();
    } catch (const std::exception& error) {
        return PlatformError{QString::fromStdString(error.what())};
    }
}

Fd openFile(const QString& file)
{
    Fd fd(::open(path(file).c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid())
        throw std::system_error(errno, std::generic_category(), path(file));
    return fd;
}

std::string readAt(int fd, std::uint64_t offset, std::uint64_t size)
{
    std::string bytes(std::size_t(size), '\0');
    std::size_t done = 0;
    // pread may return fewer bytes than asked for, so the loop goes on from where it stopped and
    // retries after a signal. A count of 0 means the file ends too early and is reported as EIO;
    // treating it as progress would loop for ever.
    while (done < bytes.size()) {
        const ssize_t count = ::pread(fd, bytes.data() + done, bytes.size() - done, off_t(offset + done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            throw std::system_error(count < 0 ? errno : EIO, std::generic_category(), "the fetched parts");
        done += std::size_t(count);
    }
    return bytes;
}

// A seal file's bytes, from its member's fetched span.
std::string sealFile(int fd, const ZipMember& member)
{
    // The whole span is read first because the place where the data starts is worked out from it.
    // sealLimit is passed on as the bound for the member's data.
    const std::string span = readAt(fd, member.localOffset, member.span());
    return ZipMemberData::read(fd, member, ZipDirectory::dataStart(span, member), sealLimit);
}

// What the installed copy holds, once it passes its seal.
Result<Seal> installedSeal(const CodeSeal& codeSeal, const QString& bundle,
                                    const std::vector<Ed25519::PublicKey>& keys)
{
    // The copy has to pass before its seal is read, since the plan takes that seal as the account
    // of which files can be reused.
    if (const Result<void> passes = codeSeal.verify(bundle); !passes)
        return PlatformError{QStringLiteral("the installed copy doesn't pass its seal: ") + passes.error().description};
    return guarded<Seal>([&] {
        const Fd root = BundleTree::openRoot(path(bundle));
        return SignedSeal::trusted(SealFiles::read(root.get(), "."), keys);
    });
}

} // namespace

Difference::Difference(Means means, Release release, QString installed)
    : m_means(std::move(means)), m_release(std::move(release)), m_installed(std::move(installed))
{
}

QCoro::Task<Result<QString>> Difference::assemble(QString parts, QString folder)
{
    const Result<QUrl> url = address();
    if (!url)
        co_return url.error();
    // Nothing is fetched without a copy to take files from.
    auto checkingInstalled = QtConcurrent::run([&codeSeal = m_means.seal, bundle = m_installed,
                                                keys = Ed25519::keys(m_means.keys)] {
        return installedSeal(codeSeal, bundle, keys);
    });
    const Result<Seal> installed = co_await checkingInstalled;
    if (!installed)
        co_return installed.error();
    // The later steps open this file by name on their worker threads, so it has to be set before
    // fetchDirectory runs.
    m_parts = parts;
    m_fetch = std::make_unique<RangeFetch>(m_means.web, *url, m_release.size, m_means.timing);
    if (const Result<void> opened = m_fetch->open(parts); !opened)
        co_return opened.error();
    const Result<Layout> layout = co_await fetchDirectory();
    if (!layout)
        co_return layout.error();
    const Result<Trusted> trusted = co_await fetchSeal(*layout);
    if (!trusted)
        co_return trusted.error();

    // The layout, the new seal and the installed one are borrowed from this coroutine, which has
    // to keep them until the co_await below has the plan.
    auto planning = QtConcurrent::run([&layout, &sealed = *trusted, &installed] {
        return guarded<std::shared_ptr<const DeltaPlan>>(
            [&] { return std::make_shared<const DeltaPlan>(sealed.seal, layout->members, *installed); });
    });
    const Result<std::shared_ptr<const DeltaPlan>> plan = co_await planning;
    if (!plan)
        co_return plan.error();
    const std::uint64_t toFetch = DeltaPlan::bytes((*plan)->spans());
    // Exactly the share still goes ahead: of 1000 bytes, 900 are fetched and 901 end the attempt.
    if (double(toFetch) > mostOfTheArchive * double(m_release.size))
        co_return PlatformError{QStringLiteral("%1 of the archive's %2 bytes changed").arg(toFetch).arg(m_release.size)};
    if (const Result<void> fetched = co_await fetchMembers(**plan); !fetched)
        co_return fetched.error();
    // Closed before the build opens the same file for reading.
    m_fetch->close();

    const QString bundle = folder + u'/' + QString::fromStdString((*plan)->folder());
    auto building = QtConcurrent::run([&sealed = *trusted, plan = *plan, installedBundle = m_installed, parts, folder,
                                       bundle] {
        return guarded<QString>([&] {
            if (!QDir().mkpath(folder))
                throw std::runtime_error("the folder " + path(folder) + " can't be made");
            // BundleAssembly gets bare descriptors, so both owners have to stay in scope until
            // build returns.
            const Fd installedRoot = BundleTree::openRoot(path(installedBundle));
            const Fd archive = openFile(parts);
            BundleAssembly::build(sealed.seal, sealed.files, *plan, {installedRoot.get(), archive.get()},
                                  path(bundle));
            return bundle;
        });
    });
    co_return co_await building;
}

// The same address rules as the whole download, which says what is wrong.
Result<QUrl> Difference::address() const
{
    const QUrl url(QString::fromStdString(m_release.url), QUrl::StrictMode);
    // The host has to match exactly; a subdomain of it is refused.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host() != m_means.host)
        return PlatformError{QStringLiteral("a bad address")};
    // The tail span and the changed share are both worked out from this size, so zero or less
    // stops here.
    if (m_release.size <= 0)
        return PlatformError{QStringLiteral("an empty archive")};
    return url;
}

// The end record, then the directory where it isn't in the same bytes.
QCoro::Task<Result<Difference::Layout>> Difference::fetchDirectory()
{
    const qint64 size = m_release.size;
    // Capped at the archive's size: one shorter than tailSize is fetched whole, from 0.
    const Span tail{size - std::min<qint64>(size, ZipDirectory::tailSize), size};
    const QList<Span> tailSpans{tail};
    if (const Result<void> fetched = co_await m_fetch->fetch(tailSpans); !fetched)
        co_return fetched.error();
    auto locating = QtConcurrent::run([parts = m_parts, tail, size] {
        return guarded<ZipDirectory::Location>([&] {
            const Fd fd = openFile(parts);
            return ZipDirectory::locate(readAt(fd.get(), tail.first, tail.end - tail.first), size);
        });
    });
    const Result<ZipDirectory::Location> where = co_await locating;
    if (!where)
        co_return where.error();
    const Span directory{qint64(where->offset), qint64(where->offset + where->size)};
    // Just the missing front is fetched. With a tail from 900 and a directory at 850, that is 850
    // to 900; a directory starting at 900 or later needs no second request.
    if (directory.first < tail.first) {
        const QList<Span> rest{{directory.first, tail.first}};
        if (const Result<void> fetched = co_await m_fetch->fetch(rest); !fetched)
            co_return fetched.error();
    }
    auto reading = QtConcurrent::run([parts = m_parts, where = *where, size] {
        return guarded<Layout>([&] {
            const Fd fd = openFile(parts);
            Layout layout;
            // The directory is read in one piece from the file, even when its bytes came in two
            // fetches.
            layout.members = ZipDirectory::read(readAt(fd.get(), where.offset, where.size), where, size);
            layout.folder = DeltaPlan::bundleFolder(layout.members);
            return layout;
        });
    });
    co_return co_await reading;
}

// The seal's two files, verified with the trusted keys before anything else is fetched.
QCoro::Task<Result<Difference::Trusted>> Difference::fetchSeal(const Layout& layout)
{
    const ZipMember* listing = DeltaPlan::find(layout.members, layout.folder, Seal::listingPath);
    const ZipMember* signature = DeltaPlan::find(layout.members, layout.folder, Seal::signaturePath);
    // Both have to be plain files; a missing entry or one of another kind ends the attempt before
    // anything is fetched for it.
    if (!listing || !signature || listing->kind != ZipMember::Kind::file || signature->kind != ZipMember::Kind::file)
        co_return PlatformError{QStringLiteral("no seal in the archive")};
    QList<Span> spans{{qint64(listing->localOffset), qint64(listing->end)}};
    // Neighbours become one span: a listing at 100 to 300 and a signature at 300 to 350 are
    // fetched as 100 to 350. With a gap between them they stay two spans, and the gap isn't
    // fetched.
    if (signature->localOffset == listing->end)
        spans.first().end = qint64(signature->end);
    else
        spans.append({qint64(signature->localOffset), qint64(signature->end)});
    if (const Result<void> fetched = co_await m_fetch->fetch(spans); !fetched)
        co_return fetched.error();
    auto trusting = QtConcurrent::run([parts = m_parts, listingMember = *listing, signatureMember = *signature,
                                       keys = m_means.keys] {
        return guarded<Trusted>([&] {
            const Fd fd = openFile(parts);
            Trusted trusted;
            // The same bytes that are verified here are kept in files and later handed to the
            // build, so they aren't read a second time.
            trusted.files = {sealFile(fd.get(), listingMember), sealFile(fd.get(), signatureMember)};
            trusted.seal = SignedSeal::trusted(trusted.files, Ed25519::keys(keys));
            // Runs after the signature check and before planning, so even a seal signed with a
            // trusted key is refused when firstEscape reports something.
            if (const auto escape = SymlinkCheck::firstEscape(trusted.seal))
                throw SealFailure(*escape);
            return trusted;
        });
    });
    co_return co_await trusting;
}

QCoro::Task<Result<void>> Difference::fetchMembers(const DeltaPlan& plan)
{
    QList<Span> spans;
    for (const DeltaPlan::Span& span : plan.spans())
        spans.append({qint64(span.first), qint64(span.end)});
    const double total = double(DeltaPlan::bytes(plan.spans()));
    ProgressSteps steps(m_means.progress);
    // Turns bytes into a fraction of the planned total: 250 of 1000 is offered as 0.25. steps is
    // captured by reference and lives in this coroutine until the fetch is done.
    const std::function<void(qint64)> progress = [&steps, total](qint64 written) { steps.offer(double(written) / total); };
    co_return co_await m_fetch->fetch(spans, progress);
}
