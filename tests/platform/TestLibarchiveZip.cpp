/*
 * Builds zip archives entry by entry with ZipMaker, expands them with LibarchiveZip into a
 * temporary folder, and compares what lies on disk with what may be there. One test takes a good
 * bundle and checks contents, modes, symlinks and times; the others feed in hostile, oversized or
 * damaged archives and expect an error and no destination folder. Rows that must name an absolute
 * path carry a placeholder, which the test body fills in once its temporary folder exists. A
 * snapshot of the surroundings before and after shows whether an entry escaped.
 */
#include "platform/linux/LibarchiveZip.h"

#include "ZipMaker.h"

#include "TestFiles.h"
#include "TestMain.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using Item = ZipMaker::Item;
using Items = std::vector<Item>;
// Lets the list travel through the test table's columns, which hold values by registered type;
// addColumn and QFETCH with Items need it. It stands outside the namespace because it specialises
// a Qt template.
Q_DECLARE_METATYPE(Items)

namespace {

using TestFiles::read;

// "@OUT@" in a name or target stands for the absolute path of the folder
// beside the destination that no entry may reach.
const std::string outside = "@OUT@";

// Takes the list by value, so the row in the test table keeps its placeholders. The name and the
// data are both searched, as a symlink's target is held in data. Only the first placeholder in
// each is replaced: with /tmp/t/outside as the folder, "@OUT@/evil" becomes "/tmp/t/outside/evil".
Items resolved(Items items, const QString& outsideFolder)
{
    for (Item& item : items) {
        for (std::string* text : {&item.name, &item.data}) {
            if (const size_t at = text->find(outside); at != std::string::npos)
                text->replace(at, outside.size(), outsideFolder.toStdString());
        }
    }
    return items;
}

// Every path under the folder, with each symlink's target: what a test
// compares before and after, to see that nothing else changed.
QStringList snapshot(const QString& folder, const QString& except)
{
    QStringList found;
    // Hidden and System bring in dot files, broken links and special files. Symlinks are listed
    // but not followed, so the walk ends even when a link leads back up.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The slash matters: leaving out "work/x" must not also leave out a sibling such as
        // "work/xy", which is just what a stray entry might create.
        if (path == except || path.startsWith(except + QLatin1Char('/')))
            continue;
        found.append(path + QStringLiteral(" -> ") + it.fileInfo().symLinkTarget());
    }
    // A directory walk has no fixed order, so two snapshots can only be compared once sorted.
    found.sort();
    return found;
}

// Uses lstat, so a symlink reports itself and not its target. The result holds the file type as
// well as the permissions; -1 for a missing path equals none of the expected modes.
int statMode(const QString& path)
{
    struct stat info {};
    return lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode) : -1;
}

// The good archive for two tests. It mixes modes that a umask or a default would alter, a
// set-user-ID file, a UTF-8 name and relative links. The long run of one letter in Private/data is
// also what the damage test searches for, so it must stay well over 1000 bytes.
const Items goodBundle = {
    {Item::Folder, "Orvane.app/", {}, 0755},
    {Item::Folder, "Orvane.app/Contents/", {}, 0755},
    {Item::Folder, "Orvane.app/Contents/MacOS/", {}, 0755},
    {Item::File, "Orvane.app/Contents/MacOS/run", "#!/bin/sh\nexit 0\n", 0755},
    {Item::File, "Orvane.app/Contents/Info.plist", "<plist/>", 0644},
    {Item::Folder, "Orvane.app/Contents/Resources/", {}, 0755},
    {Item::File, "Orvane.app/Contents/Resources/read-only", "r", 0444},
    {Item::File, "Orvane.app/Contents/Resources/R\xC3\xA9sum\xC3\xA9.txt", "utf-8 name", 0600},
    {Item::File, "Orvane.app/Contents/Resources/helper", "suid", 04755},
    {Item::Symlink, "Orvane.app/Contents/Current", "MacOS", 0755},
    {Item::Symlink, "Orvane.app/Contents/Resources/run", "../MacOS/run", 0755},
    {Item::Folder, "Orvane.app/Contents/Private/", {}, 0700},
    {Item::File, "Orvane.app/Contents/Private/data", std::string(300000, 'x'), 0640},
};

} // namespace

class TestLibarchiveZip : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void expandsModesAndSymlinks();
    void refusesHostileArchives_data();
    void refusesHostileArchives();
    void refusesPastItsLimits_data();
    void refusesPastItsLimits();
    void failsOnBrokenArchives_data();
    void failsOnBrokenArchives();
};

void TestLibarchiveZip::expandsModesAndSymlinks()
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("build.zip"));
    QVERIFY(ZipMaker::write(archive, goodBundle));
    const QString x = dir.filePath(QStringLiteral("x"));

    // The destination doesn't exist yet; expanding has to create it.
    const Result<void> result = LibarchiveZip().expand(archive, x);
    QVERIFY2(result.ok(), qPrintable(result.ok() ? QString() : result.error().description));

    const QString contents = x + QStringLiteral("/Orvane.app/Contents");
    QCOMPARE(read(contents + QStringLiteral("/MacOS/run")), QByteArray("#!/bin/sh\nexit 0\n"));
    QCOMPARE(read(contents + QStringLiteral("/Private/data")), QByteArray(300000, 'x'));
    QCOMPARE(read(contents + QStringLiteral("/Resources/R\u00E9sum\u00E9.txt")), QByteArray("utf-8 name"));
    // Exact modes, whatever the umask; never set-user-ID from a download.
    QCOMPARE(statMode(contents + QStringLiteral("/MacOS/run")), int(S_IFREG | 0755));
    QCOMPARE(statMode(contents + QStringLiteral("/Info.plist")), int(S_IFREG | 0644));
    QCOMPARE(statMode(contents + QStringLiteral("/Resources/read-only")), int(S_IFREG | 0444));
    // The entry was packed as 04755. The permissions survive and the set-user-ID bit is dropped.
    QCOMPARE(statMode(contents + QStringLiteral("/Resources/helper")), int(S_IFREG | 0755));
    QCOMPARE(statMode(contents + QStringLiteral("/Private")), int(S_IFDIR | 0700));
    // Only the type bits are compared, since a symlink's own permission bits carry no meaning on
    // Linux.
    QCOMPARE(statMode(contents + QStringLiteral("/Current")) & S_IFMT, int(S_IFLNK));
    // Qt reports a link's target as an absolute path, so the stored "MacOS" comes back joined to
    // the folder that holds the link.
    QCOMPARE(QFile::symLinkTarget(contents + QStringLiteral("/Current")), contents + QStringLiteral("/MacOS"));
    // Reads through the link: "../MacOS/run", taken from Resources, must lead to the script.
    QCOMPARE(read(contents + QStringLiteral("/Resources/run")), QByteArray("#!/bin/sh\nexit 0\n"));
    // The expected time is a fixed moment in the past, so a file stamped with the time of its
    // expansion fails here.
    QVERIFY(QFileInfo(contents + QStringLiteral("/MacOS/run")).lastModified().toSecsSinceEpoch() == 1700000000);
}

void TestLibarchiveZip::refusesHostileArchives_data()
{
    QTest::addColumn<Items>("items");
    const Item evil{Item::File, {}, "evil", 0644};
    auto file = [&](std::string name) { Item item = evil; item.name = std::move(name); return item; };
    auto link = [](std::string name, std::string target) { return Item{Item::Symlink, std::move(name), std::move(target), 0755}; };

    QTest::newRow("absolute name") << Items{file(outside + "/evil")};
    QTest::newRow("dot-dot name") << Items{file("../outside/evil")};
    // The destination is work/x, so this name resolves to work/outside/evil. That is outside the
    // destination but still in the temporary folder, where the snapshot would see it.
    QTest::newRow("dot-dot inside a name") << Items{file("Orvane.app/../../outside/evil")};
    QTest::newRow("symlink to /etc") << Items{link("Orvane.app/etc", "/etc")};
    QTest::newRow("absolute symlink, then through it") << Items{link("l", outside), file("l/evil")};
    QTest::newRow("symlink climbing out") << Items{link("Orvane.app/Contents/up", "../../../outside")};
    // Each link alone looks inside by name; followed on disk, the second climbs out.
    QTest::newRow("symlink chain climbing out")
        << Items{link("d/e/s", "../.."), link("t", "d/e/s/../outside")};
    // By text, "d/e/s/../outside" reduces to d/e/outside, which is inside. On disk s leads from
    // d/e up to the destination itself, the next ".." climbs to work, and t ends at work/outside.
    // A check on the names alone would therefore pass it.
    QTest::newRow("symlink chain, then through it")
        << Items{link("d/e/s", "../.."), link("t", "d/e/s/../outside"), file("t/evil")};
    // The link's target stays inside, yet the archive is refused all the same: no entry may be
    // written through a symlink, wherever it leads.
    QTest::newRow("entry through an inner symlink")
        << Items{{Item::Folder, "real/", {}, 0755}, link("link", "real"), file("link/evil")};
    // Each target is a plain name inside the destination, but following either link never arrives
    // anywhere, so resolving them must give up with an error.
    QTest::newRow("symlink loop") << Items{link("a", "b"), link("b", "a")};
    // (libarchive reads a zip FIFO as a plain file; a device is passed on as one.)
    QTest::newRow("device") << Items{{Item::Device, "Orvane.app/tty", {}, 0644}};
}

void TestLibarchiveZip::refusesHostileArchives()
{
    QFETCH(Items, items);
    QTemporaryDir dir;
    const QString outsideFolder = dir.filePath(QStringLiteral("outside"));
    QVERIFY(QDir().mkpath(outsideFolder));
    // Gives the outside folder some content, so that deleting or replacing it would show in the
    // snapshot, not only adding to it.
    QFile marker(outsideFolder + QStringLiteral("/marker"));
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();
    const QString archive = dir.filePath(QStringLiteral("build.zip"));
    QVERIFY(ZipMaker::write(archive, resolved(items, outsideFolder)));
    const QString x = dir.filePath(QStringLiteral("work/x"));
    // Made before the snapshot, so the destination's parent doesn't count as a change. The
    // destination itself is left out of the comparison and checked separately.
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("work"))));
    const QStringList before = snapshot(dir.path(), x);

    const Result<void> result = LibarchiveZip().expand(archive, x);
    QVERIFY(!result.ok());
    QVERIFY2(result.error().description.startsWith(QStringLiteral("ditto: ")), qPrintable(result.error().description));
    QCOMPARE(snapshot(dir.path(), x), before);
    // Nothing half-expanded stays behind.
    QVERIFY(!QFileInfo::exists(x));
}

void TestLibarchiveZip::refusesPastItsLimits_data()
{
    QTest::addColumn<Items>("items");
    QTest::addColumn<QString>("refusal"); // empty: within the limits, expanded
    Items many;
    // Seven files, one more than the six the test allows; the list cut from it below sits exactly
    // on the bound.
    for (int i = 0; i < 7; ++i)
        many.push_back({Item::File, "f" + std::to_string(i), "x", 0644});
    Items some(many.begin(), many.begin() + 6);

    // A megabyte of one letter packs into a few kilobytes: the declared size is not what counts.
    QTest::newRow("bytes past the bound") << Items{{Item::File, "Orvane.app/bomb", std::string((1 << 20) + 1, 'x'), 0644}}
                                          << QStringLiteral("bytes");
    // 1 << 20 is 1048576 bytes, exactly the limit, and must pass; the row above has one byte more.
    // The pair pins the comparison down to the byte.
    QTest::newRow("bytes at the bound") << Items{{Item::File, "Orvane.app/full", std::string(1 << 20, 'x'), 0644}}
                                        << QString();
    QTest::newRow("entries past the bound") << many << QStringLiteral("entries");
    QTest::newRow("entries at the bound") << some << QString();
    // Depth counts the parts of a name, the file included: a/b/c/d/e has five against a limit of
    // four, while a/b/c/d in the next row just fits.
    QTest::newRow("too deep") << Items{{Item::File, "a/b/c/d/e", "x", 0644}} << QStringLiteral("deep");
    QTest::newRow("as deep as allowed") << Items{{Item::File, "a/b/c/d", "x", 0644}} << QString();
}

void TestLibarchiveZip::refusesPastItsLimits()
{
    QFETCH(Items, items);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("build.zip"));
    QVERIFY(ZipMaker::write(archive, items));
    const QString x = dir.filePath(QStringLiteral("x"));

    // Small limits keep the archives small. Each refused row goes over one limit only, so the word
    // looked for in the message shows which limit stopped it.
    const Result<void> result = LibarchiveZip().expand(archive, x, {.bytes = 1 << 20, .entries = 6, .depth = 4});
    if (refusal.isEmpty()) {
        QVERIFY2(result.ok(), qPrintable(result.error().description));
        return;
    }
    QVERIFY(!result.ok());
    // The longer prefix tells a refusal by a limit from an ordinary failure to read or write.
    QVERIFY2(result.error().description.startsWith(QStringLiteral("ditto: refused")) &&
                 result.error().description.contains(refusal),
             qPrintable(result.error().description));
    QVERIFY(!QFileInfo::exists(x));
}

void TestLibarchiveZip::failsOnBrokenArchives_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("truncated") << QStringLiteral("truncate");
    QTest::newRow("a damaged byte") << QStringLiteral("flip");
    QTest::newRow("garbage") << QStringLiteral("garbage");
    QTest::newRow("empty file") << QStringLiteral("empty");
    QTest::newRow("no archive") << QStringLiteral("missing");
}

void TestLibarchiveZip::failsOnBrokenArchives()
{
    QFETCH(QString, damage);
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("build.zip"));
    // The flip case below needs to find the letters as a raw run in the archive, so this one must
    // hold its data uncompressed.
    QVERIFY(ZipMaker::write(archive, goodBundle, true));
    QFile file(archive);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    if (damage == QStringLiteral("truncate")) {
        // Keeps the first two thirds. A zip's central directory sits at the end, so it is lost
        // along with the rest.
        bytes.truncate(bytes.size() * 2 / 3);
    } else if (damage == QStringLiteral("flip")) {
        const qsizetype at = bytes.indexOf(QByteArray(1000, 'x'));
        // indexOf gives -1 when there is no such run; without this check the next line would write
        // to the wrong byte.
        QVERIFY(at > 0);
        // Changes one letter well inside the data. Sizes and headers still agree, so only the
        // entry's checksum can reveal it.
        bytes[at + 500] = 'y';
    } else if (damage == QStringLiteral("garbage")) {
        // A repeatable pattern as long as the archive: it starts 0, 239, 222 (7919 and 15838
        // modulo 256), so not with a zip signature.
        for (qsizetype index = 0; index < bytes.size(); ++index)
            bytes[index] = char((index * 7919) & 0xff);
    } else if (damage == QStringLiteral("empty")) {
        bytes.clear();
    }
    // Shrinking the file also moves the position, left at the end by readAll, back to 0, so the
    // new bytes start at the beginning.
    file.resize(0);
    file.write(bytes);
    file.close();
    // The archive is removed only now, after the shared steps that need it open.
    if (damage == QStringLiteral("missing"))
        QVERIFY(file.remove());

    const QString x = dir.filePath(QStringLiteral("x"));
    const Result<void> result = LibarchiveZip().expand(archive, x);
    QVERIFY(!result.ok());
    // The message must say something beyond its prefix.
    QVERIFY(result.error().description.size() > QStringLiteral("ditto: ").size());
    QVERIFY(!QFileInfo::exists(x));
}

VF_TEST_GUILESS_MAIN(TestLibarchiveZip)
#include "TestLibarchiveZip.moc"
