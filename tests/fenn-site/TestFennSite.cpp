// The local maker's site: files with ETags and ranges, path confinement, the
// fault injection the update tests rely on, and its statistics.

#include "SiteClient.h"
#include "SiteProcess.h"

#include "TestMain.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 archiveSize = 700'001; // several of the site's read pieces, and odd
// The fault bodies below spell this path out in their JSON, so a change here has to be made there
// too.
const QString archivePath = u"/releases/Orvane-2.1.zip"_s;
const QByteArray manifestBody = R"({"issued":"2026-01-01T00:00:00Z","apps":{}})" "\n";
const QByteArray signatureBody = "c2lnbmF0dXJl\n";
// pathEscape() searches every answer for this text, so no file inside the root may contain it.
const QByteArray secret = "outside the root";

// The same seed gives the same bytes on every run, so a failure can be repeated; different seeds
// give files of equal size and different content.
QByteArray pseudoRandom(qint64 size, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray out(size, Qt::Uninitialized);
    for (auto& c : out)
        c = static_cast<char>(generator.bounded(256));
    return out;
}

// Creates the missing parent folders first. False when the file can't be opened or not all bytes
// were taken; an existing file is overwritten.
bool writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// The C locale keeps day and month names English whatever the machine's language. Milliseconds are
// dropped, as HTTP dates have whole seconds.
QString httpDate(const QDateTime& t)
{
    return QLocale::c().toString(t.toUTC(), u"ddd, dd MMM yyyy hh:mm:ss 'GMT'"_s);
}

} // namespace

// Most tests share one site process, started in initTestCase() and put back to its starting state
// by init(). Faults are posted to its admin paths, files are fetched as a client would, and the
// statistics tell what the site saw. Tests of command line options or of process exit start a
// SiteProcess of their own on the same root.
class TestFennSite : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void fullDownload();
    void updateListFiles_data();
    void updateListFiles();
    void headRequest();
    void ranges_data();
    void ranges();
    void etagFollowsTheFile();
    void pathEscape_data();
    void pathEscape();

    void dropAfterBytes();
    void dropThenResume();
    void redirect_data();
    void redirect();
    void redirectFollowed_data();
    void redirectFollowed();
    void injectedStatus_data();
    void injectedStatus();
    void faultsPlayInOrder();
    void faultWithoutTimesStays();
    void delay();
    void stallTimesOutClient();
    void stallThenCompletes();
    void badFault_data();
    void badFault();
    void faultAsQueryParameters();
    void faultFromCommandLine();
    void statsRecordResume();
    void rateLimitsEachBody();
    void badRate_data();
    void badRate();
    void rateFromCommandLine();

    void busyPortRefused();
    void ipv6Loopback();
    void terminateWhileStalled();

private:
    QUrl url(const QString& path) const { return site_->url(path); }
    QString root() const { return dir_.filePath(u"root"_s); }
    [[nodiscard]] bool addFault(const QByteArray& json);
    QJsonObject admin(const QString& path);
    QJsonArray requestsSeen(const QString& path);

    // Members are destroyed in reverse order, so the client and the site go before the folder
    // whose files they use.
    QTemporaryDir dir_;
    std::unique_ptr<SiteProcess> site_;
    SiteClient client_;
    // The content of archivePath as written to disk, which downloaded bodies are compared with.
    QByteArray archive_;
};

// Lays out the root and a folder beside it, then starts the shared site. The files come first, so
// the site never runs on a half-filled root.
void TestFennSite::initTestCase()
{
    QVERIFY(dir_.isValid());
    archive_ = pseudoRandom(archiveSize, 7);
    const QString outside = dir_.filePath(u"outside"_s);
    QVERIFY(writeFile(root() + archivePath, archive_));
    QVERIFY(writeFile(root() + u"/updates/manifest.json"_s, manifestBody));
    QVERIFY(writeFile(root() + u"/updates/manifest.json.sig"_s, signatureBody));
    QVERIFY(writeFile(root() + u"/empty.bin"_s, {}));
    QVERIFY(writeFile(outside + u"/secret.txt"_s, secret));
    // Links that lead out of the root, and one that stays inside.
    QVERIFY(QFile::link(outside, root() + u"/outside-link"_s));
    QVERIFY(QFile::link(outside + u"/secret.txt"_s, root() + u"/secret-link.txt"_s));
    // The counterpart to the two links above: pathEscape() expects this one to be served.
    QVERIFY(QFile::link(root() + archivePath, root() + u"/inside-link.zip"_s));

    site_ = std::make_unique<SiteProcess>(root());
    QVERIFY2(site_->start(), site_->output().constData());
    QCOMPARE(site_->base().host(), u"localhost"_s);
}

// Qt Test runs this before each test function and before each data row. The reset drops faults,
// statistics and a changed rate, so tests may leave faults unspent and count requests from zero.
void TestFennSite::init()
{
    const auto a = client_.post(url(u"/_admin/reset"_s), {});
    QCOMPARE(a.status, 200);
}

// Posts one fault, or a JSON list of them. A refusal is logged with the site's answer, since the
// QVERIFY around the call would only show that it was false.
bool TestFennSite::addFault(const QByteArray& json)
{
    const auto a = client_.post(url(u"/_admin/faults"_s), json);
    if (a.status != 200)
        qWarning() << "fault refused:" << a.status << a.body;
    return a.status == 200;
}

// Any status but 200 gives an empty object; looking up keys in it yields undefined values, not a
// crash.
QJsonObject TestFennSite::admin(const QString& path)
{
    const auto a = client_.get(url(path));
    if (a.status != 200)
        return {};
    return QJsonDocument::fromJson(a.body).object();
}

// The requests for the path since the last reset, oldest first. A path nobody asked for gives an
// empty array.
QJsonArray TestFennSite::requestsSeen(const QString& path)
{
    return admin(u"/_admin/stats"_s)[u"paths"_s][path][u"requests"_s].toArray();
}

void TestFennSite::fullDownload()
{
    SiteClient::Request r;
    // The client offers compression, so the missing Content-Encoding below shows that the site
    // declines it. Ranges and lengths count the bytes of the file itself, and a resumed download
    // depends on that.
    r.headers = {{"Accept-Encoding", "gzip, deflate, br"}};
    const auto a = client_.get(url(archivePath), r);
    QCOMPARE(a.error, QNetworkReply::NoError);
    QCOMPARE(a.status, 200);
    QCOMPARE(a.body.size(), archive_.size());
    QVERIFY(a.body == archive_);
    QCOMPARE(a.header("Content-Length"), QByteArray::number(archiveSize));
    QCOMPARE(a.header("Accept-Ranges"), QByteArray("bytes"));
    QVERIFY(!a.hasHeader("Content-Encoding"));
    QCOMPARE(a.header("Content-Type"), QByteArray("application/zip"));
    QCOMPARE(a.header("Last-Modified"),
             httpDate(QFileInfo(root() + archivePath).lastModified()).toLatin1());

    const QByteArray etag = a.header("ETag");
    // A weak tag would begin with W/ and fail the first test. Only a strong tag may be used in
    // If-Range, which the resume tests need.
    QVERIFY2(etag.size() > 2 && etag.startsWith('"') && etag.endsWith('"'), etag.constData()); // strong
    // The tag has to stay the same between requests while the file is unchanged, or no download
    // could ever be resumed.
    QCOMPARE(client_.get(url(archivePath)).header("ETag"), etag);
}

void TestFennSite::updateListFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("type");
    QTest::newRow("manifest") << u"/updates/manifest.json"_s << manifestBody << QByteArray("application/json");
    QTest::newRow("signature") << u"/updates/manifest.json.sig"_s << signatureBody
                               << QByteArray("text/plain; charset=utf-8");
    // A file of no bytes is still a file: 200, a Content-Length of 0 and an ETag, not a 404.
    QTest::newRow("empty file") << u"/empty.bin"_s << QByteArray() << QByteArray("application/octet-stream");
}

void TestFennSite::updateListFiles()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, type);
    SiteClient::Request r;
    // The headers a client that wants a fresh, small text file might send; neither may change the
    // answer.
    r.headers = {{"Accept-Encoding", "gzip, br"}, {"Cache-Control", "no-cache"}};
    const auto a = client_.get(url(path), r);
    QCOMPARE(a.status, 200);
    QCOMPARE(a.body, body);
    QCOMPARE(a.header("Content-Type"), type);
    QCOMPARE(a.header("Content-Length"), QByteArray::number(body.size()));
    QVERIFY(!a.hasHeader("Content-Encoding"));
    QVERIFY(a.hasHeader("ETag"));
}

// HEAD has to describe the same file as GET: the length is the full 700001 although no body
// follows. ranges() relies on this to learn the tag and date without a download.
void TestFennSite::headRequest()
{
    SiteClient::Request r;
    r.head = true;
    const auto a = client_.get(url(archivePath), r);
    QCOMPARE(a.status, 200);
    QVERIFY(a.body.isEmpty());
    QCOMPARE(a.header("Content-Length"), QByteArray::number(archiveSize));
    QVERIFY(a.hasHeader("ETag"));
}

// Names the If-Range value a row wants. The rows can't hold the value itself, because the current
// tag and date are known only once the site has been asked; ranges() fills them in.
enum class IfRange { None, CurrentTag, OtherTag, WeakTag, CurrentDate, OtherDate, Garbage };

void TestFennSite::ranges_data()
{
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<IfRange>("ifRange");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("first"); // of the body, for 200 and 206
    QTest::addColumn<qint64>("last");
    QTest::addColumn<QByteArray>("contentRange"); // empty: none expected

    // Range ends are inclusive, so the last valid offset of 700001 bytes is 700000.
    const qint64 end = archiveSize - 1;
    const QByteArray size = QByteArray::number(archiveSize);
    auto part = [&](qint64 a, qint64 b) { return "bytes " + QByteArray::number(a) + '-' + QByteArray::number(b) + '/' + size; };

    QTest::newRow("from N") << QByteArray("bytes=1000-") << IfRange::None << 206 << 1000LL << end << part(1000, end);
    QTest::newRow("N to M") << QByteArray("bytes=10-19") << IfRange::None << 206 << 10LL << 19LL << part(10, 19);
    QTest::newRow("one byte") << QByteArray("bytes=0-0") << IfRange::None << 206 << 0LL << 0LL << part(0, 0);
    QTest::newRow("last byte") << "bytes=" + QByteArray::number(end) + '-' << IfRange::None << 206 << end << end
                               << part(end, end);
    // An end beyond the file is cut back to it: offsets 300000 to 700000, which is 400001 bytes.
    QTest::newRow("M past the end") << QByteArray("bytes=300000-99999999") << IfRange::None << 206 << 300000LL << end
                                    << part(300000, end);
    // A suffix counts from the end: the last 100 bytes are offsets 699901 to 700000.
    QTest::newRow("suffix") << QByteArray("bytes=-100") << IfRange::None << 206 << archiveSize - 100 << end
                            << part(archiveSize - 100, end);
    // A suffix larger than the file covers all of it, and is still answered as a part with 206.
    QTest::newRow("suffix longer than file") << QByteArray("bytes=-99999999") << IfRange::None << 206 << 0LL << end
                                             << part(0, end);
    QTest::newRow("resume, same tag") << QByteArray("bytes=5000-") << IfRange::CurrentTag << 206 << 5000LL << end
                                      << part(5000, end);
    QTest::newRow("resume, same date") << QByteArray("bytes=5000-") << IfRange::CurrentDate << 206 << 5000LL << end
                                       << part(5000, end);
    // From here to the garbage row the validator doesn't match, so the range must be ignored and
    // the whole file sent with 200. A 206 would let a client join pieces of two different files.
    QTest::newRow("resume, other tag") << QByteArray("bytes=5000-") << IfRange::OtherTag << 200 << 0LL << end
                                       << QByteArray();
    // If-Range calls for a strong comparison, so even the current tag fails once it is marked
    // weak.
    QTest::newRow("resume, weak tag") << QByteArray("bytes=5000-") << IfRange::WeakTag << 200 << 0LL << end
                                      << QByteArray();
    QTest::newRow("resume, other date") << QByteArray("bytes=5000-") << IfRange::OtherDate << 200 << 0LL << end
                                        << QByteArray();
    QTest::newRow("resume, garbage") << QByteArray("bytes=5000-") << IfRange::Garbage << 200 << 0LL << end
                                     << QByteArray();
    // Offset 700001 is one past the last byte, the smallest start that can't be satisfied. A
    // client that already holds the whole file and asks for the rest ends up here.
    QTest::newRow("start at the size") << "bytes=" + size + '-' << IfRange::None << 416 << 0LL << 0LL
                                       << "bytes */" + size;
    QTest::newRow("start past the size") << QByteArray("bytes=99999999-") << IfRange::None << 416 << 0LL << 0LL
                                         << "bytes */" + size;
    // The last zero bytes are no range at all, so this is refused and not answered with an empty
    // part.
    QTest::newRow("empty suffix") << QByteArray("bytes=-0") << IfRange::None << 416 << 0LL << 0LL
                                  << "bytes */" + size;
    // A matching tag lets the range count, and the range then fails by itself: 416, not the whole
    // file.
    QTest::newRow("unsatisfiable, tag matches") << QByteArray("bytes=99999999-") << IfRange::CurrentTag << 416 << 0LL
                                                << 0LL << "bytes */" + size;
    // The site doesn't build multipart answers; it falls back to the whole file, which HTTP allows
    // since a server may ignore Range.
    QTest::newRow("several ranges") << QByteArray("bytes=0-1,5-6") << IfRange::None << 200 << 0LL << end
                                    << QByteArray();
}

void TestFennSite::ranges()
{
    QFETCH(QByteArray, range);
    QFETCH(IfRange, ifRange);
    QFETCH(int, status);
    QFETCH(qint64, first);
    QFETCH(qint64, last);
    QFETCH(QByteArray, contentRange);

    // A HEAD request first fetches the live tag and date, from which the validator for the real
    // request is made.
    SiteClient::Request head;
    head.head = true;
    const auto current = client_.get(url(archivePath), head);
    QCOMPARE(current.status, 200);

    SiteClient::Request r;
    r.headers = {{"Range", range}};
    QByteArray validator;
    switch (ifRange) {
    case IfRange::None:
        break;
    case IfRange::CurrentTag:
        validator = current.header("ETag");
        break;
    case IfRange::OtherTag:
        validator = "\"not-this-one\"";
        break;
    case IfRange::WeakTag:
        // Gives W/"..." around the very tag that CurrentTag sends, so only the weakness differs
        // between the two rows.
        validator = "W/" + current.header("ETag");
        break;
    case IfRange::CurrentDate:
        validator = current.header("Last-Modified");
        break;
    case IfRange::OtherDate:
        // A well-formed date, but far older than the archive, which was written during this run.
        validator = "Sun, 06 Nov 1994 08:49:37 GMT";
        break;
    case IfRange::Garbage:
        // Neither a quoted tag nor a date, so it can't match anything.
        validator = "yesterday";
        break;
    }
    // Without a validator the header is left out altogether; an empty If-Range would be a
    // different request.
    if (!validator.isEmpty())
        r.headers.append(qMakePair(QByteArray("If-Range"), validator));
    const auto a = client_.get(url(archivePath), r);
    QCOMPARE(a.status, status);
    QCOMPARE(a.header("Content-Range"), contentRange);
    QVERIFY(!a.hasHeader("Content-Encoding"));
    // For a 416 the row's first and last are only fillers: 0 to 0 would ask for a body of one byte
    // below.
    if (status == 416)
        return;
    // Both ends count, hence the + 1: bytes=5000- gives 700000 - 5000 + 1 = 695001.
    QCOMPARE(a.header("Content-Length"), QByteArray::number(last - first + 1));
    QCOMPARE(a.body.size(), last - first + 1);
    QVERIFY(a.body == archive_.mid(first, last - first + 1));
    QCOMPARE(a.header("ETag"), current.header("ETag"));
}

void TestFennSite::etagFollowsTheFile()
{
    // A file replaced under the same name and size must not be resumed into.
    const QString path = u"/releases/changing.bin"_s;
    const QByteArray before = pseudoRandom(50'000, 1);
    const QByteArray after = pseudoRandom(50'000, 2);
    QVERIFY(writeFile(root() + path, before));
    const auto first = client_.get(url(path));
    QCOMPARE(first.status, 200);

    // The new content is written beside the old file and renamed over it, so the site never sees
    // half a file. The C function is used because QFile::rename() refuses an existing target.
    const QString fresh = root() + u"/releases/changing.new"_s;
    QVERIFY(writeFile(fresh, after));
    QVERIFY(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(root() + path).constData()) == 0);

    SiteClient::Request r;
    // Asks to resume with the tag of the file that is gone.
    r.headers = {{"Range", "bytes=1000-"}, {"If-Range", first.header("ETag")}};
    const auto a = client_.get(url(path), r);
    // Size and name are the same, so only a tag that changes with the replacement brings the full
    // new file. A 206 here would add new bytes to the old first 1000.
    QCOMPARE(a.status, 200);
    QVERIFY(a.header("ETag") != first.header("ETag"));
    QVERIFY(a.body == after);
}

// All escapes are answered 404, the same as a missing file, so the status doesn't tell whether
// something exists outside the root.
void TestFennSite::pathEscape_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("status");

    const QByteArray outsideSecret = QFile::encodeName(dir_.filePath(u"outside/secret.txt"_s));
    QTest::newRow("dot dot") << QByteArray("/../outside/secret.txt") << 404;
    QTest::newRow("dot dot, deeper") << QByteArray("/releases/../../outside/secret.txt") << 404;
    // %2e is a dot and %2f, in the next row, a slash: the path has to be checked after decoding,
    // not before.
    QTest::newRow("dot dot, encoded") << QByteArray("/%2e%2e/outside/secret.txt") << 404;
    QTest::newRow("slashes, encoded") << QByteArray("/releases%2f..%2f..%2foutside%2fsecret.txt") << 404;
    // The file's path begins with a slash itself, so the target begins with two. Taken as an
    // absolute path it would leave the root.
    QTest::newRow("absolute path") << "/" + outsideSecret << 404;
    // The path has no dots to object to; only following the link shows that it leads outside.
    QTest::newRow("link to a folder outside") << QByteArray("/outside-link/secret.txt") << 404;
    QTest::newRow("link to a file outside") << QByteArray("/secret-link.txt") << 404;
    QTest::newRow("a folder") << QByteArray("/releases") << 404;
    QTest::newRow("a folder, slash") << QByteArray("/releases/") << 404;
    QTest::newRow("the root") << QByteArray("/") << 404;
    QTest::newRow("missing file") << QByteArray("/releases/Nothing-1.0.zip") << 404;
    // Links as such aren't refused, only those whose target lies outside the root.
    QTest::newRow("link inside the root") << QByteArray("/inside-link.zip") << 200;
}

void TestFennSite::pathEscape()
{
    QFETCH(QByteArray, target);
    QFETCH(int, status);
    // The target is sent as raw bytes and not through a QUrl, so dot segments and escapes don't
    // depend on what URL handling makes of them.
    const auto a = SiteClient::raw(u"localhost"_s, site_->port(), target);
    QCOMPARE(a.status, status);
    // Looked at in every row, apart from the status: an error answer mustn't carry the file's text
    // either.
    QVERIFY(!a.body.contains(secret));
    if (status == 200)
        QVERIFY(a.body == archive_);
}

void TestFennSite::dropAfterBytes()
{
    // With times at 2 the fault serves two requests, and the third gets the archive untouched.
    QVERIFY(addFault(R"({"path": "/releases/Orvane-2.1.zip", "kind": "drop", "after": 1000, "times": 2})"));
    for (int i = 0; i < 2; ++i) {
        const auto a = client_.get(url(archivePath));
        QVERIFY2(a.error != QNetworkReply::NoError, "a dropped transfer must fail");
        // The status is still 200, since the headers leave before the cut. The client learns of
        // the failure only from the connection ending before the announced length.
        QCOMPARE(a.status, 200);
        QCOMPARE(a.body.size(), 1000);
        QVERIFY(a.body == archive_.left(1000));
    }
    const auto a = client_.get(url(archivePath));
    QCOMPARE(a.error, QNetworkReply::NoError);
    QVERIFY(a.body == archive_);

    const auto seen = requestsSeen(archivePath);
    QCOMPARE(seen.size(), 3);
    QCOMPARE(seen[0][u"fault"_s].toString(), u"drop"_s);
    QCOMPARE(seen[1][u"fault"_s].toString(), u"drop"_s);
    // A request served without a fault is recorded with null there.
    QVERIFY(seen[2][u"fault"_s].isNull());
}

void TestFennSite::dropThenResume()
{
    // The shape of a resumed download: a body cut short, then the rest by range.
    QVERIFY(addFault(R"({"path": "/releases/Orvane-2.1.zip", "kind": "drop", "after": 300000, "times": 1})"));
    const auto cut = client_.get(url(archivePath));
    QVERIFY(cut.error != QNetworkReply::NoError);
    QCOMPARE(cut.body.size(), 300000);

    SiteClient::Request r;
    // The tag comes from the cut answer itself: its headers arrived whole, so the client has what
    // it needs to resume.
    r.headers = {{"Range", "bytes=300000-"}, {"If-Range", cut.header("ETag")}};
    const auto rest = client_.get(url(archivePath), r);
    QCOMPARE(rest.status, 206);
    // 300000 bytes from the first answer and 400001 from the second make up the 700001 of the
    // archive.
    QVERIFY(cut.body + rest.body == archive_);
    // The bytes of the cut answer count as sent: the resume cost nothing twice.
    const QJsonObject stats = admin(u"/_admin/stats"_s);
    QCOMPARE(stats[u"paths"_s][archivePath][u"bytes"_s].toInteger(), archiveSize);
}

// A location given as a path is expected back as a full address on the site, while a full address
// is passed on as it stands. The port is known only at run time, so the rows hold %1 for it.
void TestFennSite::redirect_data()
{
    QTest::addColumn<QString>("location"); // %1: the site's port
    QTest::addColumn<int>("status");       // 0: not given
    QTest::addColumn<int>("expectedStatus");
    QTest::addColumn<QString>("expectedLocation");

    QTest::newRow("same host, a path") << u"/updates/manifest.json"_s << 302 << 302
                                       << u"https://localhost:%1/updates/manifest.json"_s;
    QTest::newRow("another host") << u"https://127.0.0.1:%1/releases/Orvane-2.1.zip"_s << 301 << 301
                                  << u"https://127.0.0.1:%1/releases/Orvane-2.1.zip"_s;
    // The address is only compared, never opened, so nothing has to answer plain HTTP on that
    // port.
    QTest::newRow("plain http") << u"http://localhost:%1/releases/Orvane-2.1.zip"_s << 307 << 307
                                << u"http://localhost:%1/releases/Orvane-2.1.zip"_s;
    QTest::newRow("permanent") << u"/releases/Orvane-2.1.zip"_s << 308 << 308
                               << u"https://localhost:%1/releases/Orvane-2.1.zip"_s;
    QTest::newRow("status not given") << u"/releases/Orvane-2.1.zip"_s << 0 << 302
                                      << u"https://localhost:%1/releases/Orvane-2.1.zip"_s;
}

void TestFennSite::redirect()
{
    QFETCH(QString, location);
    QFETCH(int, status);
    QFETCH(int, expectedStatus);
    QFETCH(QString, expectedLocation);
    const QString port = QString::number(site_->port());
    // The replacement changes a string in place, so it works on a copy.
    QJsonObject fault{{u"path"_s, u"/moved.zip"_s}, {u"kind"_s, u"redirect"_s}, {u"location"_s, QString(location).replace(u"%1"_s, port)}};
    // A row with 0 leaves the field out of the JSON, which has the site choose its default, 302.
    if (status)
        fault[u"status"_s] = status;
    QVERIFY(addFault(QJsonDocument(fault).toJson()));

    // Redirects aren't followed here, so the answer seen is the 3xx itself with its Location. No
    // file exists at this path, and the fault alone answers it.
    const auto a = client_.get(url(u"/moved.zip"_s));
    QCOMPARE(a.status, expectedStatus);
    QCOMPARE(QString::fromUtf8(a.header("Location")), expectedLocation.replace(u"%1"_s, port));
}

void TestFennSite::redirectFollowed_data()
{
    QTest::addColumn<QString>("location");
    QTest::newRow("same host") << u"/releases/Orvane-2.1.zip"_s;
    // The same site under its numeric address, which a client has to treat as a different host.
    QTest::newRow("another host") << u"https://127.0.0.1:%1/releases/Orvane-2.1.zip"_s;
}

void TestFennSite::redirectFollowed()
{
    // The redirect's target really answers, under the same certificate.
    QFETCH(QString, location);
    const QJsonObject fault{{u"path"_s, u"/moved.zip"_s},
                            {u"kind"_s, u"redirect"_s},
                            {u"location"_s, location.replace(u"%1"_s, QString::number(site_->port()))}};
    QVERIFY(addFault(QJsonDocument(fault).toJson()));
    SiteClient::Request r;
    r.followRedirects = true;
    const auto a = client_.get(url(u"/moved.zip"_s), r);
    QCOMPARE(a.error, QNetworkReply::NoError);
    QCOMPARE(a.status, 200);
    QVERIFY(a.body == archive_);
}

void TestFennSite::injectedStatus_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::newRow("signature 404") << u"/updates/manifest.json.sig"_s << 404;
    QTest::newRow("manifest 500") << u"/updates/manifest.json"_s << 500;
    QTest::newRow("archive 503") << archivePath << 503;
    // Even 200 can be injected, for a success that doesn't bring the file.
    QTest::newRow("archive 200 without body") << archivePath << 200;
}

void TestFennSite::injectedStatus()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    const QJsonObject fault{{u"path"_s, path}, {u"kind"_s, u"status"_s}, {u"status"_s, status}, {u"times"_s, 1}};
    QVERIFY(addFault(QJsonDocument(fault).toJson()));
    const auto first = client_.get(url(path));
    QCOMPARE(first.status, status);
    // A missing ETag marks the answer as made up. In the row with 200 it is the only thing here
    // that tells the fault from the real file.
    QVERIFY(!first.hasHeader("ETag"));
    // The fault had one use, so the second request gets the real file.
    const auto second = client_.get(url(path));
    QCOMPARE(second.status, 200);
    QVERIFY(second.hasHeader("ETag"));
}

// Two faults for one path are used up one after the other, in the order they were posted: a cut
// transfer, then 500, then the file. The fault for the manifest waits for its own path and is
// still there at the end.
void TestFennSite::faultsPlayInOrder()
{
    QVERIFY(addFault(R"([{"path": "/releases/Orvane-2.1.zip", "kind": "drop", "after": 10, "times": 1},
                         {"path": "/releases/Orvane-2.1.zip", "kind": "status", "status": 500, "times": 1},
                         {"path": "/updates/manifest.json", "kind": "status", "status": 404, "times": 1}])"));
    QVERIFY(client_.get(url(archivePath)).error != QNetworkReply::NoError);
    QCOMPARE(client_.get(url(archivePath)).status, 500);
    QCOMPARE(client_.get(url(archivePath)).status, 200);
    QCOMPARE(client_.get(url(u"/updates/manifest.json"_s)).status, 404);

    const QJsonArray faults = admin(u"/_admin/faults"_s)[u"faults"_s].toArray();
    QCOMPARE(faults.size(), 3);
    // Used-up faults stay in the list: times has counted down from 1 to 0 and served has gone up
    // to 1.
    for (const auto& f : faults) {
        QCOMPARE(f[u"served"_s].toInt(), 1);
        QCOMPARE(f[u"times"_s].toInt(), 0);
    }
}

// A fault posted without times has no limit. It answers until a reset removes it, and the last
// request shows that the file itself was never touched.
void TestFennSite::faultWithoutTimesStays()
{
    QVERIFY(addFault(R"({"path": "/updates/manifest.json", "kind": "status", "status": 503})"));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(client_.get(url(u"/updates/manifest.json"_s)).status, 503);
    QCOMPARE(client_.post(url(u"/_admin/reset"_s), {}).status, 200);
    QCOMPARE(client_.get(url(u"/updates/manifest.json"_s)).status, 200);
}

void TestFennSite::delay()
{
    QVERIFY(addFault(R"({"path": "/updates/manifest.json", "kind": "delay", "ms": 700, "times": 1})"));
    const auto slow = client_.get(url(u"/updates/manifest.json"_s));
    QCOMPARE(slow.status, 200);
    QCOMPARE(slow.body, manifestBody);
    // Only a lower bound is checked, because a busy machine can make the answer later but never
    // earlier than the fault allows.
    QVERIFY2(slow.elapsedMs >= 700, QByteArray::number(slow.elapsedMs).constData());
    // Once only: the next answer comes without the fault, however busy the machine.
    QCOMPARE(client_.get(url(u"/updates/manifest.json"_s)).status, 200);
    const QJsonArray seen = requestsSeen(u"/updates/manifest.json"_s);
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen[0][u"fault"_s].toString(), u"delay"_s);
    QVERIFY(seen[1][u"fault"_s].isNull());
}

void TestFennSite::stallTimesOutClient()
{
    // Headers arrive, then nothing: what a client's no-progress time-out is for.
    QVERIFY(addFault(R"({"path": "/releases/Orvane-2.1.zip", "kind": "stall", "ms": 20000, "times": 1})"));
    SiteClient::Request r;
    // Half a second without progress ends the transfer, long before the 20 seconds of the stall
    // are over.
    r.transferTimeoutMs = 500;
    const auto a = client_.get(url(archivePath), r);
    QVERIFY(a.headersSeen);
    QCOMPARE(a.status, 200);
    QVERIFY(a.body.isEmpty());
    // Either code is accepted: what matters is that the client gave up, not how Qt names it.
    QVERIFY2(a.error == QNetworkReply::OperationCanceledError || a.error == QNetworkReply::TimeoutError,
             QByteArray::number(a.error).constData());
    // Ten seconds leaves a slow machine plenty of room and is still half the stall, so passing
    // means the time-out ended the wait and not the site.
    QVERIFY2(a.elapsedMs < 10000, QByteArray::number(a.elapsedMs).constData());
}

void TestFennSite::stallThenCompletes()
{
    // After 1000 bytes the site pauses for 600 ms and then sends the rest, so unlike a drop this
    // ends in a complete body. The fault has no times and is removed by the reset before the next
    // test.
    QVERIFY(addFault(R"({"path": "/releases/Orvane-2.1.zip", "kind": "stall", "after": 1000, "ms": 600})"));
    const auto a = client_.get(url(archivePath));
    QCOMPARE(a.error, QNetworkReply::NoError);
    QVERIFY(a.body == archive_);
    QVERIFY2(a.elapsedMs >= 600, QByteArray::number(a.elapsedMs).constData());
}

// Bodies the site has to refuse: broken JSON, missing or mistyped fields, and values out of range.
// Each is refused when it is posted, so a mistake in a test shows at once and not as a fault that
// never plays.
void TestFennSite::badFault_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("not JSON") << QByteArray("{path");
    QTest::newRow("not an object") << QByteArray("[1]");
    QTest::newRow("no path") << QByteArray(R"({"kind": "status", "status": 500})");
    QTest::newRow("relative path") << QByteArray(R"({"path": "x.zip", "kind": "status", "status": 500})");
    QTest::newRow("unknown kind") << QByteArray(R"({"path": "/x", "kind": "explode"})");
    QTest::newRow("drop without after") << QByteArray(R"({"path": "/x", "kind": "drop"})");
    // The number is given as text, which JSON bodies may not do; query parameters, having nothing
    // but text, are read as numbers.
    QTest::newRow("drop after text") << QByteArray(R"({"path": "/x", "kind": "drop", "after": "10"})");
    QTest::newRow("redirect without location") << QByteArray(R"({"path": "/x", "kind": "redirect"})");
    QTest::newRow("redirect with 200") << QByteArray(R"({"path": "/x", "kind": "redirect", "status": 200, "location": "/y"})");
    // The raw string leaves \r\n to the JSON parser, which turns it into a real line break. Put
    // into a Location header, it would start a second header.
    QTest::newRow("redirect, two lines") << QByteArray(R"({"path": "/x", "kind": "redirect", "location": "/y\r\nX: 1"})");
    QTest::newRow("status 700") << QByteArray(R"({"path": "/x", "kind": "status", "status": 700})");
    QTest::newRow("status missing") << QByteArray(R"({"path": "/x", "kind": "status"})");
    QTest::newRow("times 0") << QByteArray(R"({"path": "/x", "kind": "status", "status": 500, "times": 0})");
    QTest::newRow("negative delay") << QByteArray(R"({"path": "/x", "kind": "delay", "ms": -1})");
    // The first fault is valid, the second lacks ms. The list has to be refused as a whole.
    QTest::newRow("one bad in a list") << QByteArray(R"([{"path": "/x", "kind": "status", "status": 500},
                                                         {"path": "/y", "kind": "stall"}])");
}

void TestFennSite::badFault()
{
    QFETCH(QByteArray, body);
    const auto a = client_.post(url(u"/_admin/faults"_s), body);
    QCOMPARE(a.status, 400);
    QVERIFY(!QJsonDocument::fromJson(a.body)[u"error"_s].toString().isEmpty());
    // Nothing may have been stored, not even the valid first entry of the list.
    QCOMPARE(admin(u"/_admin/faults"_s)[u"faults"_s].toArray().size(), 0);
}

// The short form for a shell: all fields are in the query and the body is empty. It has to behave
// like the JSON form, including the single use.
void TestFennSite::faultAsQueryParameters()
{
    const auto a = client_.post(url(u"/_admin/faults?path=/updates/manifest.json&kind=status&status=500&times=1"_s),
                                {}, "application/x-www-form-urlencoded");
    QCOMPARE(a.status, 200);
    QCOMPARE(client_.get(url(u"/updates/manifest.json"_s)).status, 500);
    QCOMPARE(client_.get(url(u"/updates/manifest.json"_s)).status, 200);
}

void TestFennSite::faultFromCommandLine()
{
    SiteProcess site(root(), {u"--fault"_s,
                              uR"({"path": "/updates/manifest.json", "kind": "status", "status": 500, "times": 1})"_s});
    // This site has a port of its own, so the requests below go through site.url() and not the
    // shared url().
    QVERIFY2(site.start(), site.output().constData());
    QCOMPARE(client_.get(site.url(u"/updates/manifest.json"_s)).status, 500);
    QCOMPARE(client_.get(site.url(u"/updates/manifest.json"_s)).status, 200);

    // A fault without a kind stops the program at the start with code 2, the code for bad
    // arguments; a busy port gives 1.
    SiteProcess bad(root(), {u"--fault"_s, u"{\"path\": \"/x\"}"_s});
    QVERIFY(!bad.start());
    QCOMPARE(bad.exitCode(), 2);
}

void TestFennSite::statsRecordResume()
{
    const auto whole = client_.get(url(archivePath));
    const QByteArray etag = whole.header("ETag");
    // One full download and two resumes make three requests with known sizes, so counts, order and
    // byte totals can all be checked exactly.
    for (const QByteArray& range : {QByteArray("bytes=1000-"), QByteArray("bytes=5000-")}) {
        SiteClient::Request r;
        r.headers = {{"Range", range}, {"If-Range", etag}};
        QCOMPARE(client_.get(url(archivePath), r).status, 206);
    }

    const QJsonObject paths = admin(u"/_admin/stats"_s)[u"paths"_s].toObject();
    QCOMPARE(paths.keys(), QStringList{archivePath}); // admin requests are not counted
    QCOMPARE(paths[archivePath][u"count"_s].toInt(), 3);
    const QJsonArray seen = paths[archivePath][u"requests"_s].toArray();
    QCOMPARE(seen.size(), 3);
    const QList<int> statuses{200, 206, 206};
    const QStringList rangesSent{QString(), u"bytes=1000-"_s, u"bytes=5000-"_s};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(seen[i][u"status"_s].toInt(), statuses[i]);
        QCOMPARE(seen[i][u"range"_s].toString(), rangesSent[i]);
        // Only the two resumes sent If-Range; the first request has none, which reads as an empty
        // text.
        QCOMPARE(seen[i][u"ifRange"_s].toString(), i == 0 ? QString() : QString::fromLatin1(etag));
        QCOMPARE(seen[i][u"method"_s].toString(), u"GET"_s);
    }
    // toString() gives an empty text for null as well, so the loop can't tell the two apart. The
    // field has to be null when no Range was sent.
    QVERIFY(seen[0][u"range"_s].isNull());
    // 700001 + 699001 + 695001 = 2094003: partial answers count with the bytes they sent, not with
    // the size of the file.
    const qint64 sent = archiveSize + (archiveSize - 1000) + (archiveSize - 5000);
    QCOMPARE(paths[archivePath][u"bytes"_s].toInteger(), sent);
    // The overall total equals that of the one path, so the admin answers don't count here either.
    QCOMPARE(admin(u"/_admin/stats"_s)[u"bytes"_s].toInteger(), sent);

    QCOMPARE(client_.post(url(u"/_admin/reset"_s), {}).status, 200);
    QVERIFY(admin(u"/_admin/stats"_s)[u"paths"_s].toObject().isEmpty());
    QCOMPARE(admin(u"/_admin/stats"_s)[u"bytes"_s].toInteger(), 0);
}

void TestFennSite::rateLimitsEachBody()
{
    // 100,000 bytes at 400,000 a second: the last piece may leave after 250 ms.
    QCOMPARE(client_.post(url(u"/_admin/rate"_s), R"({"bytesPerSecond": 400000})").status, 200);
    QCOMPARE(admin(u"/_admin/rate"_s)[u"bytesPerSecond"_s].toInteger(), 400000);
    SiteClient::Request r;
    // Offsets 0 to 99999 are exactly 100,000 bytes, which keeps the sum above simple.
    r.headers = {{"Range", "bytes=0-99999"}};
    const auto paced = client_.get(url(archivePath), r);
    QCOMPARE(paced.status, 206);
    QVERIFY(paced.body == archive_.left(100000));
    // Leaves 5 ms below the calculated 250 for the rounding of timers. There is no upper bound,
    // since a loaded machine may take longer.
    QVERIFY2(paced.elapsedMs >= 245, QByteArray::number(paced.elapsedMs).constData());

    // A reset brings back the pace of the command line: none here.
    QCOMPARE(client_.post(url(u"/_admin/reset"_s), {}).status, 200);
    // 0 means that bodies are sent without a limit.
    QCOMPARE(admin(u"/_admin/rate"_s)[u"bytesPerSecond"_s].toInteger(), 0);
}

void TestFennSite::badRate_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("not JSON") << QByteArray("fast");
    QTest::newRow("no field") << QByteArray("{}");
    QTest::newRow("negative") << QByteArray(R"({"bytesPerSecond": -1})");
    // As with faults, a number written as text is refused.
    QTest::newRow("a text") << QByteArray(R"({"bytesPerSecond": "1000"})");
}

void TestFennSite::badRate()
{
    QFETCH(QByteArray, body);
    QCOMPARE(client_.post(url(u"/_admin/rate"_s), body).status, 400);
    // A refused rate must leave the earlier one in force, here none.
    QCOMPARE(admin(u"/_admin/rate"_s)[u"bytesPerSecond"_s].toInteger(), 0);
}

void TestFennSite::rateFromCommandLine()
{
    SiteProcess site(root(), {u"--rate"_s, u"5000000"_s});
    QVERIFY2(site.start(), site.output().constData());
    const auto rate = client_.get(site.url(u"/_admin/rate"_s));
    QCOMPARE(QJsonDocument::fromJson(rate.body)[u"bytesPerSecond"_s].toInteger(), 5000000);
    // A different rate is set first; without it the reset below would have nothing to undo.
    QCOMPARE(client_.post(site.url(u"/_admin/rate"_s), R"({"bytesPerSecond": 7})").status, 200);
    QCOMPARE(client_.post(site.url(u"/_admin/reset"_s), {}).status, 200);
    // The reset goes back to the rate from the command line, not to 0.
    QCOMPARE(QJsonDocument::fromJson(client_.get(site.url(u"/_admin/rate"_s)).body)[u"bytesPerSecond"_s].toInteger(),
             5000000);

    SiteProcess bad(root(), {u"--rate"_s, u"fast"_s});
    QVERIFY(!bad.start());
    QCOMPARE(bad.exitCode(), 2);
}

void TestFennSite::busyPortRefused()
{
    // A second site on the same port must fail, not share the port.
    SiteProcess second(root(), {u"--port"_s, QString::number(site_->port())});
    QVERIFY(!second.start());
    // 1 stands for a start that failed although the arguments were fine, as opposed to 2.
    QCOMPARE(second.exitCode(), 1);
}

void TestFennSite::ipv6Loopback()
{
    SiteProcess site(root(), {u"--bind"_s, u"::1"_s});
    // A failed start is taken to mean that the machine has no ::1, so the test is skipped and not
    // failed.
    if (!site.start())
        QSKIP("no IPv6 loopback here");
    // QUrl::host() gives an IPv6 address without the brackets it has in the URL.
    QCOMPARE(site.base().host(), u"::1"_s);
    const auto a = client_.get(site.url(u"/updates/manifest.json"_s));
    QCOMPARE(a.status, 200);
    QCOMPARE(a.body, manifestBody);
}

void TestFennSite::terminateWhileStalled()
{
    // The stall lasts ten minutes, so the site can't finish the answer by itself while the test
    // runs.
    SiteProcess site(root(), {u"--fault"_s, uR"({"path": "/releases/Orvane-2.1.zip", "kind": "stall", "ms": 600000})"_s});
    QVERIFY2(site.start(), site.output().constData());
    // Declared after the site, so the reply is destroyed before it, also when a check returns
    // early.
    std::unique_ptr<QNetworkReply> reply(client_.start(site.url(archivePath)));
    QSignalSpy headers(reply.get(), &QNetworkReply::metaDataChanged);
    // Waiting for the headers makes sure that the request is in the middle of its stall when the
    // site is told to stop.
    QVERIFY(headers.wait(10000));

    // An open, stalled answer mustn't hold up the end: the site has three seconds, and has to exit
    // by itself with code 0 and not die from the signal.
    QVERIFY(site.stop(3000));
    QCOMPARE(site.exitStatus(), QProcess::NormalExit);
    QCOMPARE(site.exitCode(), 0);
}

VF_TEST_GUILESS_MAIN(TestFennSite)
#include "TestFennSite.moc"
