// What an update by difference takes from the installed copy and fetches,
// and the archives whose members don't map one to one onto the new seal.

#include "fennkit/DeltaPlan.h"
#include "fennkit/ZipDirectory.h"

#include "TestMain.h"

#include <QTest>

#include <functional>

namespace {

// Gives 64 characters, the length of a SHA-256 in hex. Equal letters mean equal contents and
// different letters changed contents; 'i' and 'I' count as different.
std::string digest(char c)
{
    return std::string(64, c);
}

SealEntry folder(std::string path)
{
    return {.path = std::move(path), .kind = SealEntry::Kind::directory, .mode = 0755};
}

SealEntry file(std::string path, char contents, std::int64_t size = 1000)
{
    return {.path = std::move(path), .kind = SealEntry::Kind::file, .mode = 0644, .size = size,
            .sha256 = digest(contents)};
}

// A seal and the archive that holds it: each item a member, 100 kB apart
// unless the gap says otherwise, the seal's own two files last.
struct NewRelease {
    // Member n belongs to entry n and runs from n * gap to (n + 1) * gap; the tests below reach
    // items by that number. Only the two seal files at the end have no entry.
    Seal seal;
    std::vector<ZipMember> members;

    explicit NewRelease(std::vector<SealEntry> entries, std::uint64_t gap = 100000)
    {
        seal.entries = std::move(entries);
        std::uint64_t at = 0;
        // Each call places one member and moves `at` on by one gap, so the end of one member is
        // the start of the next, whatever its size. With a gap of 100000, member 2 runs from
        // 200000 to 300000.
        const auto add = [&](const std::string& name, ZipMember::Kind kind, unsigned mode, std::uint64_t size) {
            members.push_back({.name = name, .kind = kind, .mode = mode, .compressedSize = size, .size = size,
                               .localOffset = at, .end = at + gap});
            at += gap;
        };
        for (const SealEntry& entry : seal.entries) {
            const ZipMember::Kind kind = entry.kind == SealEntry::Kind::directory ? ZipMember::Kind::directory
                : entry.kind == SealEntry::Kind::symlink                         ? ZipMember::Kind::symlink
                                                                                  : ZipMember::Kind::file;
            // The entry "." is the bundle folder itself, so it becomes plain A.app and not A.app/.
            // as joining the paths would give.
            add(entry.path == "." ? "A.app" : "A.app/" + entry.path, kind, entry.mode, std::uint64_t(entry.size));
        }
        // The entries don't list these two, so the loop above doesn't add them. The signature must
        // stay last: a row of refuses_data() removes it with pop_back().
        add("A.app/Contents/_CodeSignature/seal.json", ZipMember::Kind::file, 0644, 500);
        add("A.app/Contents/_CodeSignature/seal.json.sig", ZipMember::Kind::file, 0644, 88);
    }
};

// The order matters: Info.plist is item 2 and b is item 5, which fixes the offsets expected in
// mergesNeighbours() and the member that refuses_data() spoils. An item put in before b shifts
// those numbers.
std::vector<SealEntry> sealed()
{
    return {folder("."), folder("Contents"), file("Contents/Info.plist", 'i', 300), folder("Contents/Resources"),
            file("Contents/Resources/a", 'a'), file("Contents/Resources/b", 'b'), file("Contents/Resources/c", 'c'),
            file("Contents/Resources/empty", 'e', 0), folder("Contents/_CodeSignature")};
}

Seal installedSeal()
{
    // Against sealed(), a has its digest under another path, c is the same in both, and b and the
    // empty file are absent. Info.plist keeps its size of 300 but not its digest, so a plan that
    // compared sizes alone would wrongly keep it.
    Seal seal;
    seal.entries = {folder("."), file("Contents/Info.plist", 'I', 300), file("Contents/Resources/old-a", 'a'),
                    file("Contents/Resources/c", 'c')};
    return seal;
}

std::vector<std::string> names(const std::vector<const ZipMember*>& members)
{
    std::vector<std::string> out;
    for (const ZipMember* member : members)
        out.push_back(member->name);
    return out;
}

using SpoilRelease = std::function<void(NewRelease&)>;

} // namespace

// Lets QTest hold the functions in a data column, which stores its values by meta type. The macro
// has to stand outside any namespace, hence its place after the unnamed one.
Q_DECLARE_METATYPE(SpoilRelease)

class TestDeltaPlan : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void takesEqualDigestsFetchesTheRest();
    void mergesNeighbours_data();
    void mergesNeighbours();
    void refuses_data();
    void refuses();
};

void TestDeltaPlan::takesEqualDigestsFetchesTheRest()
{
    const NewRelease release(sealed());
    const DeltaPlan plan(release.seal, release.members, installedSeal());
    QCOMPARE(plan.folder(), std::string("A.app"));
    // By digest, wherever the installed copy keeps it.
    const auto from = [&plan](const std::string& path) {
        // Null means the plan names no installed file for this path. Turning it into a text lets
        // found and missing files be compared in the same way.
        const std::string* installed = plan.installedFor(path);
        return installed ? *installed : std::string("(fetched)");
    };
    QCOMPARE(from("Contents/Resources/a"), std::string("Contents/Resources/old-a"));
    QCOMPARE(from("Contents/Resources/c"), std::string("Contents/Resources/c"));
    QCOMPARE(from("Contents/Resources/b"), std::string("(fetched)"));
    QCOMPARE(from("Contents/Info.plist"), std::string("(fetched)"));
    // Changed files only, in their order in the archive; an empty one needs no fetch.
    QCOMPARE(names(plan.fetched()),
             (std::vector<std::string>{"A.app/Contents/Info.plist", "A.app/Contents/Resources/b"}));
    // The signature is no entry of the seal, yet the plan must find its member from the path
    // inside the bundle.
    QCOMPARE(plan.memberOf(std::string(Seal::signaturePath)).name,
             std::string("A.app/Contents/_CodeSignature/seal.json.sig"));
}

void TestDeltaPlan::mergesNeighbours_data()
{
    QTest::addColumn<quint64>("gap"); // between members' starts
    QTest::addColumn<int>("spans");
    QTest::addColumn<quint64>("bytes");
    // Info.plist at 2, b at 5: three members between them.
    QTest::newRow("far apart: two requests") << quint64(100000) << 2 << quint64(200000);
    // Info.plist runs from 32000 to 48000 and b from 80000 to 96000. Fetching the 32000 bytes
    // between them as well gives one span of 64000. In the row above, joining the two would cost
    // 200000 bytes that nobody needs, so they stay apart.
    QTest::newRow("close: one request with what lies between") << quint64(16000) << 1 << quint64(4 * 16000);
}

void TestDeltaPlan::mergesNeighbours()
{
    QFETCH(quint64, gap);
    QFETCH(int, spans);
    QFETCH(quint64, bytes);
    // Sizes are cut to half a gap in this copy. The two rows allow 50000 and 8000, above the
    // largest size of 1000, so they cut nothing; a gap of 1000 would cut 1000 to 500.
    std::vector<SealEntry> entries = sealed();
    // Members no larger than the gap between them.
    for (SealEntry& entry : entries)
        entry.size = std::min<std::int64_t>(entry.size, std::int64_t(gap / 2));
    const NewRelease release(entries, gap);
    // The installed entries get the same limit, so a file with an equal digest keeps an equal size
    // on both sides.
    Seal installed = installedSeal();
    for (SealEntry& entry : installed.entries)
        entry.size = std::min<std::int64_t>(entry.size, std::int64_t(gap / 2));
    const DeltaPlan plan(release.seal, release.members, installed);
    const std::vector<DeltaPlan::Span> merged = plan.spans();
    QCOMPARE(int(merged.size()), spans);
    QCOMPARE(DeltaPlan::bytes(merged), bytes);
    // The outer edges are the same in both rows: the start of member 2 and the end of member 5.
    // Only the count and the sum of bytes tell whether the middle is fetched.
    QCOMPARE(merged.front().first, 2 * gap);
    QCOMPARE(merged.back().end, 6 * gap);
}

void TestDeltaPlan::refuses_data()
{
    QTest::addColumn<SpoilRelease>("spoil");
    QTest::addColumn<QString>("why");

    // Entries and members share their numbering up to the seal files, so member 5 is b here and in
    // the rows below. The seal still lists it after the member is gone.
    QTest::newRow("a sealed item the archive lacks") << SpoilRelease([](NewRelease& r) { r.members.erase(r.members.begin() + 5); })
                                                     << "doesn't hold: Contents/Resources/b";
    QTest::newRow("a member the seal doesn't list") << SpoilRelease([](NewRelease& r) {
        r.members.push_back({.name = "A.app/Contents/extra", .kind = ZipMember::Kind::file, .mode = 0644});
    }) << "members the seal doesn't list";
    QTest::newRow("a member of another kind") << SpoilRelease([](NewRelease& r) { r.members[5].kind = ZipMember::Kind::symlink; })
                                              << "another kind";
    QTest::newRow("a member of another mode") << SpoilRelease([](NewRelease& r) { r.members[5].mode = 0755; }) << "another mode";
    // One byte less than the 1000 the seal gives for b.
    QTest::newRow("a member of another size") << SpoilRelease([](NewRelease& r) { r.members[5].size = 999; }) << "another size";
    QTest::newRow("no seal signature") << SpoilRelease([](NewRelease& r) { r.members.pop_back(); }) << "no seal file";
    QTest::newRow("two folders at the top") << SpoilRelease([](NewRelease& r) {
        r.members.push_back({.name = "B.app", .kind = ZipMember::Kind::directory, .mode = 0755});
    }) << "more than the bundle folder";
    QTest::newRow("a top folder that isn't a bundle") << SpoilRelease([](NewRelease& r) {
        // Both names have five characters, so the paths below stay intact under one common folder
        // and only its ending is wrong.
        for (ZipMember& member : r.members)
            member.name.replace(0, 5, "A.dir");
    }) << "no bundle folder";
}

void TestDeltaPlan::refuses()
{
    QFETCH(SpoilRelease, spoil);
    QFETCH(QString, why);
    // Built anew for each row, because spoil() changes the release in place.
    NewRelease release(sealed());
    spoil(release);
    try {
        // The constructor itself has to refuse. If it returns, QFAIL ends the test as failed; an
        // exception of another type isn't caught here and so can't pass for a refusal.
        const DeltaPlan plan(release.seal, release.members, installedSeal());
        QFAIL("planned");
    } catch (const ZipLayoutError& error) {
        QVERIFY2(QString::fromStdString(error.what()).contains(why), error.what());
    }
}

VF_TEST_GUILESS_MAIN(TestDeltaPlan)
#include "TestDeltaPlan.moc"
