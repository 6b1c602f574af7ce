/*
 * Checks how the scans of a night folder and an episode folder turn files on disk into lists of
 * projects, and how durations, numbers and drive names are written out. The table tests build
 * their input in a data method: each row carries a file's text, a number or a path, next to the
 * outcome expected. The scan tests then write the files into a temporary folder of their own, run
 * the scan on it and compare the projects that come back. No state passes from one test to
 * another, so rows and tests can be added or reordered freely.
 */
#include "catalogue/Projects.h"

#include "Fifo.h"
#include "SolidJpeg.h"

#include "TestMain.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A small image of one colour in the format.
QByteArray imageIn(const char* format, Qt::GlobalColor colour)
{
    // A format without an alpha channel, as the picture is saved as PNG and as PPM and PPM can't
    // hold transparency.
    QImage image(64, 36, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray png()
{
    return imageIn("PNG", Qt::magenta);
}

// A format without a cheap tell of being whole: the scan decodes it to be sure.
QByteArray ppm()
{
    return imageIn("PPM", Qt::cyan);
}

// A failed QVERIFY returns from this helper only: the test is marked as failed, but its caller
// carries on. The file closes when the helper returns, so its bytes are on disk before a scan
// opens it.
void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The id goes into the name too, so a list of names tells which files were read. The date is in
// milliseconds, written without an exponent and with three decimals: 1700000000500.5 becomes
// 1700000000500.500. What is passed as extra has to start with its own comma.
QByteArray night(const QByteArray& id, double modified, const QByteArray& extra = {})
{
    return "{\"id\":\"" + id + "\",\"name\":\"Night " + id + "\",\"modified\":" + QByteArray::number(modified, 'f', 3)
        + extra + "}";
}

// Keeps the order of the projects, so one comparison checks both which files were read and how
// they were sorted.
QStringList names(const QList<Project>& projects)
{
    QStringList list;
    for (const Project& project : projects)
        list.append(project.name);
    return list;
}

} // namespace

// Qt Test runs each private slot as a test, and takes the slot of the same name ending in _data as
// its table. A new test has to be declared here as a slot, or it won't run.
class TestProjects : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void nightFile_data();
    void nightFile();
    void nightFileNamesAndOrder();
    void episodeFile_data();
    void episodeFile();
    void episodeOrderAndDuplicates();
    void fifoNamedLikeAFile_data();
    void fifoNamedLikeAFile();
    void clockAndTrim_data();
    void clockAndTrim();
    void driveName_data();
    void driveName();
};

// One night file per row: either skipped, or its detail and thumbnail.
void TestProjects::nightFile_data()
{
    // Where "read" is false the whole file is left out, and the last two columns are fillers:
    // nightFile() returns before it compares them.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<bool>("thumb");

    // The three keys a night can't do without. The extra text goes in before the closing brace, so
    // it has to start with a comma.
    const QByteArray base = R"("id":"n1","name":"Set","modified":1700000000000)";
    const auto file = [&](const QByteArray& extra) { return "{" + base + extra + "}"; };

    // The fraction of a second is cut, not rounded: 725.9 counts as 725 seconds, which is 12
    // minutes and 5 seconds. A whole tempo shows without decimals.
    QTest::newRow("all stats") << file(R"(,"stats":{"cameras":3,"durationSec":725.9,"bpm":128})") << true
                               << QStringLiteral("3 cameras \u00B7 0:12:05 \u00B7 128 BPM") << false;
    QTest::newRow("half bpm") << file(R"(,"stats":{"bpm":127.5})") << true << QStringLiteral("127.5 BPM") << false;
    // One decimal is kept for a number that isn't whole. 99.96 rounds to 100.0 and keeps its ".0",
    // because whether it is whole is judged before the rounding.
    QTest::newRow("bpm rounds up") << file(R"(,"stats":{"bpm":99.96})") << true << QStringLiteral("100.0 BPM") << false;
    QTest::newRow("one camera") << file(R"(,"stats":{"cameras":1})") << true << QStringLiteral("1 cameras") << false;
    // The count is shown as it stands, with no lower bound, unlike a duration, which is dropped
    // when negative.
    QTest::newRow("negative cameras") << file(R"(,"stats":{"cameras":-2})") << true << QStringLiteral("-2 cameras")
                                      << false;
    QTest::newRow("empty stats") << file(R"(,"stats":{})") << true << QString() << false;
    QTest::newRow("no stats") << file("") << true << QString() << false;
    // A null counts as a key that isn't there, for the stats as a whole and for a single value in
    // them; the values beside it still show.
    QTest::newRow("null stats") << file(R"(,"stats":null)") << true << QString() << false;
    QTest::newRow("null inside stats") << file(R"(,"stats":{"cameras":null,"bpm":90})") << true
                                       << QStringLiteral("90 BPM") << false;
    // Zero is a duration and shows; a negative one or one past the limit is dropped from the
    // detail, while the night itself stays in the list.
    QTest::newRow("zero duration") << file(R"(,"stats":{"durationSec":0})") << true << QStringLiteral("0:00:00") << false;
    QTest::newRow("negative duration") << file(R"(,"stats":{"durationSec":-5})") << true << QString() << false;
    QTest::newRow("huge duration") << file(R"(,"stats":{"durationSec":2000000000})") << true << QString() << false;
    // The limit itself still shows: 1000000000 seconds are 277777 hours, with 2800 seconds left
    // over, which make 46:40.
    QTest::newRow("duration at the limit") << file(R"(,"stats":{"durationSec":1000000000})") << true
                                           << QStringLiteral("277777:46:40") << false;
    QTest::newRow("huge bpm") << file(R"(,"stats":{"bpm":1000000001})") << true << QString() << false;
    // The sign of a negative zero must not reach the card as "-0".
    QTest::newRow("bpm negative zero") << file(R"(,"stats":{"bpm":-0.0})") << true << QStringLiteral("0 BPM") << false;
    QTest::newRow("unknown keys ignored") << file(R"(,"colour":"red","stats":{"lights":4})") << true << QString() << false;

    // A value of the wrong type costs the whole file, where a null or a number out of range costs
    // only its part of the detail. A camera count must also be a whole number, so 3.5 is refused
    // like text.
    QTest::newRow("cameras as text") << file(R"(,"stats":{"cameras":"3"})") << false << QString() << false;
    QTest::newRow("cameras as fraction") << file(R"(,"stats":{"cameras":3.5})") << false << QString() << false;
    QTest::newRow("bpm as text") << file(R"(,"stats":{"bpm":"128"})") << false << QString() << false;
    QTest::newRow("stats as list") << file(R"(,"stats":[1])") << false << QString() << false;
    // The type is what matters here: a thumb that is text but holds no usable picture, as in the
    // rows further down, keeps the night and only leaves it without a thumbnail.
    QTest::newRow("thumb as number") << file(R"(,"thumb":5)") << false << QString() << false;
    QTest::newRow("name missing") << QByteArray(R"({"id":"n1","modified":1})") << false << QString() << false;
    QTest::newRow("name null") << QByteArray(R"({"id":"n1","name":null,"modified":1})") << false << QString() << false;
    QTest::newRow("modified as text") << QByteArray(R"({"id":"n1","name":"x","modified":"1"})") << false << QString()
                                      << false;
    QTest::newRow("not json") << QByteArray("{\"id\":") << false << QString() << false;
    QTest::newRow("a list") << QByteArray("[]") << false << QString() << false;

    // nightFile() expects the id to stand unescaped in the links, so characters with a meaning in
    // a URL are refused. Letters outside ASCII are allowed. In the last row the JSON escape turns
    // into a real line break at the very end of the id, a place where a pattern closed with "$"
    // would let it pass.
    for (const auto& [tag, id, ok] : std::initializer_list<std::tuple<const char*, QByteArray, bool>>{
             {"id a-b_c9", "a-b_c9", true},
             {"id with letters and marks", "Ñandu\xcc\x81_\xd9\xa3", true},
             {"id with a space", "a b", false},
             {"id with a slash", "a/b", false},
             {"id with a question mark", "a?b", false},
             {"id with an ampersand", "a&b", false},
             {"id empty", "", false},
             {"id ending in a line break", "ab\\n", false}}) {
        QTest::newRow(tag) << QByteArray(R"({"id":")" + id + R"(","name":"x","modified":1})") << ok << QString()
                           << false;
    }

    const QByteArray image = thumbnailJpeg().toBase64();
    QTest::newRow("thumb bare") << file(R"(,"thumb":")" + image + "\"") << true << QString() << true;
    QTest::newRow("thumb data URL") << file(R"(,"thumb":"data:image/jpeg;base64,)" + image + "\"") << true << QString()
                                    << true;
    // The picture may come bare or after a comma, as in a data URL. An empty piece beside a comma
    // doesn't count, so the image is found whether the stray comma stands before or after it.
    QTest::newRow("thumb leading comma") << file(R"(,"thumb":",)" + image + "\"") << true << QString() << true;
    QTest::newRow("thumb trailing comma") << file(R"(,"thumb":")" + image + ",\"") << true << QString() << true;
    QTest::newRow("thumb null") << file(R"(,"thumb":null)") << true << QString() << false;
    // Four characters replace the last four, so the length stays right and only the characters are
    // wrong. The decoding must be strict: Qt's default skips characters that aren't base64 and
    // would hand on a damaged picture.
    QTest::newRow("thumb broken base64") << file(R"(,"thumb":"data:,)" + image.left(image.size() - 4) + "!!!!\"")
                                         << true << QString() << false;
    // The break falls after eight characters, a whole number of base64 groups, so it is the break
    // alone that makes the text invalid.
    QTest::newRow("thumb with a line break") << file(R"(,"thumb":")" + image.left(8) + "\\n" + image.mid(8) + "\"")
                                             << true << QString() << false;
    QTest::newRow("thumb not an image") << file(R"(,"thumb":"aGVsbG8gd29ybGQh")") << true << QString() << false;
    QTest::newRow("thumb just a comma") << file(R"(,"thumb":",")") << true << QString() << false;
    // A valid header with no picture behind it: the card would draw an empty frame.
    const QByteArray whole = thumbnailJpeg();
    // FF DA marks the start of a JPEG's picture data. The search begins at 2, past the marker that
    // opens the file, and what stands before the match is kept: sizes and tables, but no pixels.
    const QByteArray headerOnly = whole.left(whole.indexOf(QByteArray("\xff\xda", 2))).toBase64();
    QTest::newRow("thumb JPEG cut before its data") << file(R"(,"thumb":")" + headerOnly + "\"") << true << QString()
                                                    << false;
    // A JPEG cut inside its data decodes, the missing part grey: the card shows what there is.
    const QByteArray cutScan = whole.left(whole.size() - 20).toBase64();
    // Only the last 20 bytes go, the closing marker among them. This is the one cut picture in the
    // table that still counts as a thumbnail.
    QTest::newRow("thumb JPEG cut inside its data") << file(R"(,"thumb":")" + cutScan + "\"") << true << QString()
                                                    << true;
    const QByteArray halfPng = png().left(png().size() / 2).toBase64();
    QTest::newRow("thumb PNG cut in half") << file(R"(,"thumb":")" + halfPng + "\"") << true << QString() << false;
    // The last 12 bytes of a PNG are its end chunk: four for the length, four for the type and
    // four for the checksum. The pixels are complete here, yet the picture is refused, so a PNG
    // has to be whole where a JPEG may be cut.
    const QByteArray endless = png().left(png().size() - 12).toBase64();
    QTest::newRow("thumb PNG without its end") << file(R"(,"thumb":")" + endless + "\"") << true << QString() << false;
    QTest::newRow("thumb PPM") << file(R"(,"thumb":")" + ppm().toBase64() + "\"") << true << QString() << true;
    const QByteArray halfPpm = ppm().left(ppm().size() / 2).toBase64();
    // The header still promises 64 by 36 pixels, but about half of the rows are gone.
    QTest::newRow("thumb PPM cut in half") << file(R"(,"thumb":")" + halfPpm + "\"") << true << QString() << false;
    QTest::newRow("thumb PNG") << file(R"(,"thumb":")" + png().toBase64() + "\"") << true << QString() << true;
}

void TestProjects::nightFile()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, read);
    QFETCH(QString, detail);
    QFETCH(bool, thumb);

    QTemporaryDir dir;
    // The name must end in .meta.json to be picked up at all; a different ending would make the
    // rows that expect a skip pass for the wrong reason.
    write(dir.filePath(QStringLiteral("one.meta.json")), json);
    const QList<Project> nights = Projects::nights(dir.path());

    QCOMPARE(nights.size(), read ? 1 : 0);
    if (!read)
        return;
    const Project& night = nights.first();
    QCOMPARE(night.detail, detail);
    QCOMPARE(night.hasThumb(), thumb);
    QCOMPARE(night.missing, false);
    // A night opens in two programs, and the order of its links is part of the result. Both carry
    // the id just as the file gives it.
    QCOMPARE(night.links.size(), 2);
    QCOMPARE(night.links[0].varn, QStringLiteral("orvane"));
    QCOMPARE(night.links[0].url.toString(), QStringLiteral("orvane://open?project=") + night.id);
    QCOMPARE(night.links[1].varn, QStringLiteral("kestrum"));
    QCOMPARE(night.links[1].url.toString(), QStringLiteral("kestrum://open?project=") + night.id);
}

void TestProjects::nightFileNamesAndOrder()
{
    QTemporaryDir dir;
    // The two names to be refused, one with a further ending and one in capitals, get the latest
    // readable date. If either were read, it would head the list and fail the comparison.
    write(dir.filePath(QStringLiteral("b.meta.json.bak")), night("bak", 9e12));
    write(dir.filePath(QStringLiteral("c.META.JSON")), night("upper", 9e12));
    QDir().mkpath(dir.filePath(QStringLiteral("folder.meta.json")));
    // A leading dot doesn't hide a file from the scan: this night is expected in the list.
    write(dir.filePath(QStringLiteral(".hidden.meta.json")), night("hidden", 1700000000000));
    write(dir.filePath(QStringLiteral("old.meta.json")), night("old", 1000));
    write(dir.filePath(QStringLiteral("tie1.meta.json")), night("tie1", 1700000000500.5));
    write(dir.filePath(QStringLiteral("tie2.meta.json")), night("tie2", 1700000000500.5));
    // Shares its id with tie1 but has a date of its own. Both are expected in the result, as
    // nights aren't merged by id, unlike episodes of one folder.
    write(dir.filePath(QStringLiteral("same-id.meta.json")), night("tie1", 5000));
    // Dates the window can't show sort like the distant past: after every real one.
    write(dir.filePath(QStringLiteral("future.meta.json")),
          R"({"id":"future","name":"Night future","modified":1e300})");

    const QList<Project> nights = Projects::nights(dir.path());

    // Equal dates keep the order in which the folder lists its files.
    const QStringList listed = QDir(dir.path()).entryList({QStringLiteral("tie*")}, QDir::Files, QDir::Unsorted);
    // The order of a folder's listing depends on the file system, so the expected order of the two
    // ties is read from the folder and not fixed. The part before the first dot gives the name:
    // "tie1.meta.json" becomes "Night tie1".
    QStringList ties;
    for (const QString& name : listed)
        ties.append(QStringLiteral("Night ") + name.section(QLatin1Char('.'), 0, 0));
    QCOMPARE(names(nights), QStringList({ties[0], ties[1], QStringLiteral("Night hidden"), QStringLiteral("Night tie1"),
                                         QStringLiteral("Night old"), QStringLiteral("Night future")}));
    // Files hold milliseconds and projects hold seconds, with the fraction kept: 1700000000500.5
    // becomes 1700000000.5005, and the 1000 of the old night becomes 1.0.
    QCOMPARE(nights.first().modified, 1700000000.5005);
    QCOMPARE(nights[nights.size() - 2].modified, 1.0);
    QCOMPARE(nights.last().modified, Projects::distantPast);
}

// One episode file per row, its folder either made to exist or not.
void TestProjects::episodeFile_data()
{
    // In rows that aren't read, the columns after "read" are fillers. The date is expected in
    // seconds, though the file holds it as text.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<bool>("missing");
    QTest::addColumn<QString>("link");
    QTest::addColumn<double>("modified");

    // @DIR@ stands for a folder that exists. The temporary path isn't known while the rows are
    // built, so episodeFile() puts it into both the file's text and the expected link.
    const auto episode = [](const QByteArray& folder, const QByteArray& modified = "2025-03-01T18:30:00Z") {
        return R"({"id":"ep","name":"Episode","folder":")" + folder + R"(","modified":")" + modified + "\"}";
    };
    const double march1 = 1740853800; // 2025-03-01T18:30:00Z

    QTest::newRow("on this machine") << episode("@DIR@") << true << true << QStringLiteral("On this Mac") << false
                                     << QStringLiteral("lunavo://open?folder=@DIR@") << march1;
    // The folder doesn't exist, so the drive's name is taken from the path alone. In the link a
    // space is escaped, while slashes stay as they are.
    QTest::newRow("drive unplugged") << episode("/Volumes/Gig Drive/set") << false << true
                                     << QStringLiteral("Gig Drive isn't connected") << true
                                     << QStringLiteral("lunavo://open?folder=/Volumes/Gig%20Drive/set") << march1;
    // This path names no drive, so the general text is used, although here it is the folder that
    // is gone. A path that stops at /Volumes/ is treated alike.
    QTest::newRow("deleted folder") << episode("/Users/Shared/Shows/Ep1") << false << true
                                    << QStringLiteral("Its drive isn't connected") << true
                                    << QStringLiteral("lunavo://open?folder=/Users/Shared/Shows/Ep1") << march1;
    QTest::newRow("volumes alone") << episode("/Volumes/") << false << true
                                   << QStringLiteral("Its drive isn't connected") << true
                                   << QStringLiteral("lunavo://open?folder=/Volumes/") << march1;
    QTest::newRow("linux media drive") << episode("/media/anna/Backup/show") << false << true
                                       << QStringLiteral("Backup isn't connected") << true
                                       << QStringLiteral("lunavo://open?folder=/media/anna/Backup/show") << march1;
    // Unescaped, the "&" would end the folder's value and the "#" would end the query, so the
    // program opened would get only part of the path. The percent sign is escaped as well, or it
    // could be read as the start of an escape.
    QTest::newRow("query characters escaped") << episode("/x/a&b=c?d#e+f%") << false << true
                                              << QStringLiteral("Its drive isn't connected") << true
                                              << QStringLiteral("lunavo://open?folder=/x/a%26b%3Dc%3Fd%23e%2Bf%25")
                                              << march1;
    // 20:30 two hours ahead of UTC is 18:30 UTC, the same moment as in the rows above.
    QTest::newRow("offset") << episode("/x", "2025-03-01T20:30:00+02:00") << false << true
                            << QStringLiteral("Its drive isn't connected") << true
                            << QStringLiteral("lunavo://open?folder=/x") << march1;
    // Dates are read strictly: a fraction of a second, a time without a zone or a day that doesn't
    // exist makes the date unreadable. The episode is still listed, with the distant past as its
    // date.
    QTest::newRow("fractional seconds") << episode("/x", "2025-03-01T18:30:00.250Z") << false << true
                                        << QStringLiteral("Its drive isn't connected") << true
                                        << QStringLiteral("lunavo://open?folder=/x") << Projects::distantPast;
    QTest::newRow("no time zone") << episode("/x", "2025-03-01T18:30:00") << false << true
                                  << QStringLiteral("Its drive isn't connected") << true
                                  << QStringLiteral("lunavo://open?folder=/x") << Projects::distantPast;
    QTest::newRow("impossible date") << episode("/x", "2025-02-30T18:30:00Z") << false << true
                                     << QStringLiteral("Its drive isn't connected") << true
                                     << QStringLiteral("lunavo://open?folder=/x") << Projects::distantPast;
    // A missing key or a value of the wrong type leaves the episode out, whereas text that is no
    // readable date, as in the rows above, only costs its date.
    QTest::newRow("folder missing") << QByteArray(R"({"id":"ep","name":"E","modified":"2025-03-01T18:30:00Z"})")
                                    << false << false << QString() << false << QString() << 0.0;
    QTest::newRow("modified as number") << QByteArray(R"({"id":"ep","name":"E","folder":"/x","modified":5})") << false
                                        << false << QString() << false << QString() << 0.0;
    QTest::newRow("id as number") << QByteArray(R"({"id":1,"name":"E","folder":"/x","modified":"x"})") << false
                                  << false << QString() << false << QString() << 0.0;
}

void TestProjects::episodeFile()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, folderExists);
    QFETCH(bool, read);
    QFETCH(QString, detail);
    QFETCH(bool, missing);
    QFETCH(QString, link);
    QFETCH(double, modified);

    QTemporaryDir dir;
    const QString media = dir.filePath(QStringLiteral("media"));
    if (folderExists)
        QVERIFY(QDir().mkpath(media));
    write(dir.filePath(QStringLiteral("ep.lunavo")), json.replace("@DIR@", media.toUtf8()));
    // The picture lies beside the episode file and not in the episode's folder, so the thumbnail
    // is expected even in rows where that folder is missing.
    write(dir.filePath(QStringLiteral("ep.jpg")), thumbnailJpeg(Qt::blue));

    const QList<Project> episodes = Projects::episodes(dir.path());

    QCOMPARE(episodes.size(), read ? 1 : 0);
    if (!read)
        return;
    const Project& episode = episodes.first();
    QCOMPARE(episode.detail, detail);
    QCOMPARE(episode.missing, missing);
    QCOMPARE(episode.modified, modified);
    QVERIFY(episode.hasThumb());
    QCOMPARE(episode.links.size(), 1);
    QCOMPARE(episode.links.first().varn, QStringLiteral("lunavo"));
    // The fully encoded form keeps the escapes visible; the default form would turn %20 back into
    // a space. The temporary path is put in as it is, so it must hold only characters that need no
    // escape.
    QCOMPARE(episode.links.first().url.toString(QUrl::FullyEncoded), QString(link).replace(QStringLiteral("@DIR@"), media));
}

void TestProjects::episodeOrderAndDuplicates()
{
    QTemporaryDir dir;
    const auto episode = [&](const char* file, const QByteArray& id, const QByteArray& folder, const QByteArray& date) {
        write(dir.filePath(QString::fromLatin1(file)),
              R"({"id":")" + id + R"(","name":")" + id + R"(","folder":")" + folder + R"(","modified":")" + date + "\"}");
    };
    // Two files point to the same folder, with different ids and names: the folder decides that
    // they are one episode. The older one is written first.
    episode("a.lunavo", "old-copy", "/shows/one", "2025-01-01T00:00:00Z");
    episode("b.lunavo", "new-copy", "/shows/one", "2025-02-01T00:00:00Z");
    episode("c.lunavo", "undated", "/shows/two", "2025-03-01T18:30:00.250Z");
    // Midnight one hour ahead of UTC is 23:00 UTC on 28 February, still later than the first of
    // February of the copy before it.
    episode("d.lunavo", "newest", "/shows/three", "2025-03-01T00:00:00+01:00");
    episode("e.lunavo", "../ep", "/shows/four", "2024-01-01T00:00:00Z");
    write(dir.filePath(QStringLiteral("ep.jpg")), thumbnailJpeg());

    const QList<Project> episodes = Projects::episodes(dir.path());

    // The newer file of the same folder wins; an unreadable date sorts last.
    QCOMPARE(names(episodes), QStringList({QStringLiteral("newest"), QStringLiteral("new-copy"),
                                           QStringLiteral("../ep"), QStringLiteral("undated")}));
    // An id is never a path: "../ep" doesn't reach the thumbnail one folder up.
    QVERIFY(!episodes[2].hasThumb());
}

// Anyone who can write the projects folders can put a FIFO there: opening one
// waits for a writer for ever. It is left out at once; the rest reads as ever.
void TestProjects::fifoNamedLikeAFile_data()
{
    QTest::addColumn<QString>("fifo");
    QTest::newRow("night file") << QStringLiteral("stuck.meta.json");
    QTest::newRow("episode file") << QStringLiteral("stuck.lunavo");
    QTest::newRow("thumbnail") << QStringLiteral("ep.jpg");
}

void TestProjects::fifoNamedLikeAFile()
{
    QFETCH(QString, fifo);
    QTemporaryDir dir;
    write(dir.filePath(QStringLiteral("n.meta.json")), night("n", 1700000000000));
    write(dir.filePath(QStringLiteral("ep.lunavo")),
          R"({"id":"ep","name":"Episode","folder":"/x","modified":"2025-03-01T18:30:00Z"})");
    const QString thumb = dir.filePath(QStringLiteral("ep.jpg"));
    // In the thumbnail row the name has to stay free, because the FIFO takes the picture's place;
    // in the other rows the episode has its real picture.
    if (fifo != QFileInfo(thumb).fileName())
        write(thumb, thumbnailJpeg());
    const QString path = dir.filePath(fifo);
    QVERIFY(Fifo::make(path));

    // Declared outside the function passed below, so that the lists can be compared once both
    // scans are done.
    QList<Project> nights;
    QList<Project> episodes;
    // Both scans run in each row, though a row's FIFO bears a name that only one of them looks
    // for.
    QVERIFY(Fifo::finishes(path, [&] {
        nights = Projects::nights(dir.path());
        episodes = Projects::episodes(dir.path());
    }));

    QCOMPARE(names(nights), QStringList{QStringLiteral("Night n")});
    QCOMPARE(names(episodes), QStringList{QStringLiteral("Episode")});
    // Only a FIFO in the picture's place costs the thumbnail, and even then the episode itself
    // stays in the list.
    QCOMPARE(episodes.first().hasThumb(), path != thumb);
}

void TestProjects::clockAndTrim_data()
{
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("clock");
    QTest::addColumn<QString>("trim");

    // The two differ on fractions: the clock cuts them and trim rounds to one decimal. So 59.99 is
    // 0:00:59 on the clock, but 60.0 when trimmed.
    QTest::newRow("725.9") << 725.9 << QStringLiteral("0:12:05") << QStringLiteral("725.9");
    QTest::newRow("59.99") << 59.99 << QStringLiteral("0:00:59") << QStringLiteral("60.0");
    QTest::newRow("45296") << 45296.0 << QStringLiteral("12:34:56") << QStringLiteral("45296");
    // Hours run on past a day: 27 hours are 97200 seconds, and the 2800 left over make 46:40.
    QTest::newRow("100000") << 100000.0 << QStringLiteral("27:46:40") << QStringLiteral("100000");
    QTest::newRow("0") << 0.0 << QStringLiteral("0:00:00") << QStringLiteral("0");
    QTest::newRow("127.5") << 127.5 << QStringLiteral("0:02:07") << QStringLiteral("127.5");
    QTest::newRow("128") << 128.0 << QStringLiteral("0:02:08") << QStringLiteral("128");
    QTest::newRow("-0") << -0.0 << QStringLiteral("0:00:00") << QStringLiteral("0");
    // Not a whole number, so it keeps one decimal, but the minus sign goes once it rounds to zero.
    // The clock cuts it to zero seconds.
    QTest::newRow("-0.04 rounds to zero") << -0.04 << QStringLiteral("0:00:00") << QStringLiteral("0.0");
}

void TestProjects::clockAndTrim()
{
    QFETCH(double, number);
    QFETCH(QString, clock);
    QFETCH(QString, trim);
    QCOMPARE(Projects::clock(number), clock);
    QCOMPARE(Projects::trim(number), trim);
}

void TestProjects::driveName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("drive");

    // The drive is the piece after /Volumes, or the one after the user's name below /media and
    // /run/media. Nothing needs to exist on disk, as only the text of the path is looked at.
    QTest::newRow("volume") << QStringLiteral("/Volumes/Gig Drive/set") << QStringLiteral("Gig Drive");
    QTest::newRow("volume root") << QStringLiteral("/Volumes/Gig Drive") << QStringLiteral("Gig Drive");
    QTest::newRow("volumes alone") << QStringLiteral("/Volumes/") << QString();
    // Empty pieces between slashes are skipped; otherwise the name would come out empty here.
    QTest::newRow("double slashes") << QStringLiteral("/Volumes//Backup//x") << QStringLiteral("Backup");
    QTest::newRow("media") << QStringLiteral("/media/anna/Backup/x") << QStringLiteral("Backup");
    // The piece after /media is the user, so a path that ends there names no drive.
    QTest::newRow("media user only") << QStringLiteral("/media/anna") << QString();
    QTest::newRow("run media") << QStringLiteral("/run/media/anna/Backup") << QStringLiteral("Backup");
    QTest::newRow("home") << QStringLiteral("/home/anna/Shows") << QString();
    // Only a path from the root counts, even if its first piece is called Volumes.
    QTest::newRow("relative volumes") << QStringLiteral("Volumes/Gig/x") << QString();
}

void TestProjects::driveName()
{
    QFETCH(QString, path);
    QFETCH(QString, drive);
    QCOMPARE(Projects::driveName(path), drive);
}

// A class with Q_OBJECT in a .cpp file needs its moc output included in that same file, after the
// class.
VF_TEST_GUILESS_MAIN(TestProjects)
#include "TestProjects.moc"
