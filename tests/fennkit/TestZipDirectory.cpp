// The central directory reader that an update by difference trusts to say
// where each member lies: what it takes, and a table of directories it must
// refuse, each made from a good archive by one change.

#include "fennkit/ZipDirectory.h"

#include "TestMain.h"

#include <QTest>

#include <functional>
#include <string>
#include <vector>

namespace {

// Builds small zip archives in memory and checks what ZipDirectory makes of them. Archive::bytes()
// lays out the members, the directory and the end record, and stores each member's offset in its
// Item; readMembers() then takes the result through locate and read. The tests compare the members
// found with those Items, or expect a ZipLayoutError whose text names the damage. Damage to the
// directory or end record is made while the archive is written, damage to a local header
// afterwards, once the directory has been read.
void put16(std::string& bytes, std::size_t at, std::uint16_t value)
{
    bytes[at] = char(value & 0xFF);
    bytes[at + 1] = char(value >> 8);
}

// Low half first, as zip stores its numbers: 0x04034b50 becomes the bytes 50 4B 03 04, which is
// "PK" and then 3 and 4. Like put16 it overwrites bytes that must already be there; the append
// functions grow the string first.
void put32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    put16(bytes, at, std::uint16_t(value & 0xFFFF));
    put16(bytes, at + 2, std::uint16_t(value >> 16));
}

void append16(std::string& bytes, std::uint16_t value)
{
    bytes.append(2, '\0');
    put16(bytes, bytes.size() - 2, value);
}

void append32(std::string& bytes, std::uint32_t value)
{
    bytes.append(4, '\0');
    put32(bytes, bytes.size() - 4, value);
}

// One member as the test writes it; every field can be spoiled.
struct Item {
    std::string name;
    std::string data; // as stored
    // The size once unpacked. For a stored member it has to equal data.size(), for a deflated one
    // it may differ.
    std::uint32_t size = 0;
    std::uint16_t method = 0;
    std::uint16_t flags = 0;
    // Not computed from the data. The tests only compare the recorded values with each other, so
    // any number will do.
    std::uint32_t crc = 0x12345678;
    // The Unix mode with its file type bits: 0100644 is a regular file with permissions 0644,
    // 040755 a folder, 0120777 a symlink.
    std::uint32_t mode = 0100644;
    // The high byte is the system that made the entry, 3 for Unix; the low byte 0x14 is 20, for
    // version 2.0.
    std::uint16_t madeBy = 0x0314; // Unix, 2.0
    std::uint32_t offset = 0;      // filled in when written
};

// An archive written field by field: local headers and data, the central
// directory, the end record. The hooks change it before and after.
struct Archive {
    // With 30 bytes of local header before each name, the members start at 0, 36, 81, 140 and 213
    // and the directory at 266. Rows below rely on these places and on the indexes, so a change to
    // a name, to the data or to the order here can change what they test.
    std::vector<Item> items{{"A.app/", "", 0, 0, 0, 0, 040755},
                            {"A.app/Contents/", "", 0, 0, 0, 0, 040755},
                            {"A.app/Contents/data", "0123456789", 10},
                            {"A.app/Contents/packed", "xxxxxx", 40, 8, 0x0008},
                            {"A.app/Contents/link", "data", 4, 0, 0, 0, 0120777}};
    std::uint16_t disk = 0;
    std::string comment;
    std::string between; // bytes between the directory and the end record
    std::function<void(std::string&, std::vector<Item>&)> afterMembers;
    // Gets one finished record before it joins the directory, so offsets count from the record's
    // start: 20 is the compressed size, 24 the size, 42 the local header's offset. The local
    // header keeps its good values.
    std::function<void(std::string& record, std::size_t index)> centralRecord;
    // Gets the end record with its comment. Offsets from its start: 8 and 10 are the two entry
    // counts, 12 the directory's size, 16 its offset, 20 the comment's length.
    std::function<void(std::string& end)> endRecord;

    // Writes the archive and returns it. The offsets in items are valid only after this call, and
    // a value put in Item::offset beforehand is overwritten, so a row that wants a wrong offset
    // changes the central record instead.
    std::string bytes(std::size_t* directoryStart = nullptr)
    {
        std::string out;
        for (Item& item : items) {
            item.offset = std::uint32_t(out.size());
            append32(out, 0x04034b50);
            append16(out, 20);
            append16(out, item.flags);
            append16(out, item.method);
            append32(out, 0);
            // With flag bit 3 set, the checksum and sizes are zero in the local header and follow
            // the data in a descriptor. The central record below holds the real values in either
            // case.
            const bool descriptor = item.flags & 0x0008;
            append32(out, descriptor ? 0 : item.crc);
            append32(out, descriptor ? 0 : std::uint32_t(item.data.size()));
            append32(out, descriptor ? 0 : item.size);
            append16(out, std::uint16_t(item.name.size()));
            append16(out, 0);
            out += item.name + item.data;
            if (descriptor)
                out.append(16, 'd');
        }
        if (afterMembers)
            afterMembers(out, items);
        const std::size_t start = out.size();
        if (directoryStart)
            *directoryStart = start;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Item& item = items[i];
            std::string record;
            append32(record, 0x02014b50);
            append16(record, item.madeBy);
            append16(record, 20);
            append16(record, item.flags);
            append16(record, item.method);
            append32(record, 0);
            append32(record, item.crc);
            append32(record, std::uint32_t(item.data.size()));
            append32(record, item.size);
            append16(record, std::uint16_t(item.name.size()));
            append16(record, 0);
            append16(record, 0);
            append16(record, 0);
            append16(record, 0);
            // The Unix mode sits in the upper 16 bits of the external attributes: 0100644 is
            // 0x81A4 and is written as 0x81A40000.
            append32(record, item.mode << 16);
            append32(record, item.offset);
            record += item.name;
            if (centralRecord)
                centralRecord(record, i);
            out += record;
        }
        // Taken before the bytes in between are added, so the end record doesn't count them and
        // they show up as a gap after the directory.
        const std::size_t size = out.size() - start;
        out += between;
        std::string end;
        append32(end, 0x06054b50);
        append16(end, disk);
        append16(end, 0);
        append16(end, std::uint16_t(items.size()));
        append16(end, std::uint16_t(items.size()));
        append32(end, std::uint32_t(size));
        append32(end, std::uint32_t(start));
        append16(end, std::uint16_t(comment.size()));
        end += comment;
        if (endRecord)
            endRecord(end);
        return out + end;
    }
};

// Reads the whole archive the way the update does: the tail, then the directory.
std::vector<ZipMember> readMembers(const std::string& archive)
{
    const std::uint64_t size = archive.size();
    const std::uint64_t tail = std::min<std::uint64_t>(size, ZipDirectory::tailSize);
    const ZipDirectory::Location where = ZipDirectory::locate(std::string_view(archive).substr(size - tail), size);
    // substr throws std::out_of_range for a start past the end, which the tests don't catch as a
    // refusal. An empty view lets ZipDirectory give its own reason.
    const std::string_view directory = where.offset + where.size <= size
        ? std::string_view(archive).substr(where.offset, where.size)
        : std::string_view();
    return ZipDirectory::read(directory, where, size);
}

using SpoilArchive = std::function<void(Archive&)>;

} // namespace

// Lets the function type be a column of test data. The macro has to stand outside any namespace,
// hence its place after the unnamed one.
Q_DECLARE_METATYPE(SpoilArchive)

class TestZipDirectory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test finds a test's rows by name: the slot ending in _data fills the table, then the slot
    // without that ending runs once for each row.
    void readsWhereEachMemberLies_data();
    void readsWhereEachMemberLies();
    void refuses_data();
    void refuses();
    void localHeaderMustAgree_data();
    void localHeaderMustAgree();
};

void TestZipDirectory::readsWhereEachMemberLies_data()
{
    QTest::addColumn<QString>("comment");
    QTest::newRow("no comment") << QString();
    QTest::newRow("a comment") << QStringLiteral("made by hand");
    // The end record's signature inside the comment is not the end record.
    QTest::newRow("a comment holding an end signature") << QStringLiteral("PK\x05\x06 and more");
}

void TestZipDirectory::readsWhereEachMemberLies()
{
    QFETCH(QString, comment);
    Archive archive;
    archive.comment = comment.toStdString();
    std::size_t directoryStart = 0;
    // Has to come before the comparisons, since it fills in the item offsets they use.
    const std::string bytes = archive.bytes(&directoryStart);
    const std::vector<ZipMember> members = readMembers(bytes);

    QCOMPARE(members.size(), archive.items.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
        const ZipMember& member = members[i];
        const Item& item = archive.items[i];
        QCOMPARE(member.localOffset, item.offset);
        // A member ends where the next one starts, and the last where the directory starts. The
        // packed member runs from 140 to 213: 30 bytes of header, 21 of name, 6 of data and 16 of
        // descriptor.
        QCOMPARE(member.end, i + 1 < members.size() ? archive.items[i + 1].offset : directoryStart);
        QCOMPARE(member.mode, item.mode & 07777);
        QCOMPARE(member.compressedSize, item.data.size());
        QCOMPARE(member.size, item.size);
        QCOMPARE(member.crc32, item.crc);
    }
    // The reader drops the slash that ends a folder's name in the archive.
    QCOMPARE(members[0].name, std::string("A.app"));
    QCOMPARE(members[0].kind, ZipMember::Kind::directory);
    QCOMPARE(members[2].kind, ZipMember::Kind::file);
    QCOMPARE(members[3].method, ZipMember::deflated);
    QCOMPARE(members[4].kind, ZipMember::Kind::symlink);
    // The data starts right after the local header and name.
    const ZipMember& data = members[2];
    // Takes only the member's own bytes but returns a place in the whole archive: 81 + 30 + 19 =
    // 130 here.
    const std::uint64_t start = ZipDirectory::dataStart(std::string_view(bytes).substr(data.localOffset, data.span()), data);
    QCOMPARE(bytes.substr(start, data.compressedSize), std::string("0123456789"));
}

void TestZipDirectory::refuses_data()
{
    QTest::addColumn<SpoilArchive>("spoil");
    // It also settles which check has to speak first when one change breaks several rules.
    QTest::addColumn<QString>("why"); // a piece of the reason

    QTest::newRow("no end record") << SpoilArchive([](Archive& a) { a.endRecord = [](std::string& e) { e[0] = 'X'; }; })
                                   << "no end record";
    // The comment is empty but its length says 5, so the record would end 5 bytes past the archive
    // and doesn't count as an end record.
    QTest::newRow("end record's comment runs past the end")
        << SpoilArchive([](Archive& a) { a.endRecord = [](std::string& e) { put16(e, 20, 5); }; }) << "no end record";
    QTest::newRow("zip64 end record") << SpoilArchive([](Archive& a) {
        // All bits set in this field means that the real offset is in a zip64 record.
        a.endRecord = [](std::string& e) { put32(e, 16, 0xFFFFFFFF); };
    }) << "zip64";
    QTest::newRow("zip64 locator before the end record") << SpoilArchive([](Archive& a) {
        // A zip64 locator is 20 bytes long and sits right before the end record. It leaves a gap
        // as the junk row below does, yet the reason must be zip64.
        a.between = std::string("PK\x06\x07", 4) + std::string(16, '\0');
    }) << "zip64";
    QTest::newRow("several disks") << SpoilArchive([](Archive& a) { a.disk = 1; }) << "several disks";
    QTest::newRow("directory points outside the archive") << SpoilArchive([](Archive& a) {
        a.endRecord = [](std::string& e) { put32(e, 12, 100000); };
    }) << "points outside the archive";
    QTest::newRow("directory starts before its place") << SpoilArchive([](Archive& a) {
        // The directory really starts at 266. Moved to 3 with its size unchanged, it would end 263
        // bytes before the end record.
        a.endRecord = [](std::string& e) { put32(e, 16, 3); };
    }) << "between the central directory";
    QTest::newRow("bytes between directory and end record") << SpoilArchive([](Archive& a) { a.between = "junk"; })
                                                            << "between the central directory";
    QTest::newRow("more entries counted than recorded") << SpoilArchive([](Archive& a) {
        a.endRecord = [](std::string& e) {
            // Both counts change together, so that they still agree with each other and only the
            // number of records is wrong.
            put16(e, 8, 6);
            put16(e, 10, 6);
        };
    }) << "damaged central directory";
    QTest::newRow("fewer entries counted than recorded") << SpoilArchive([](Archive& a) {
        a.endRecord = [](std::string& e) {
            put16(e, 8, 4);
            put16(e, 10, 4);
        };
    }) << "more in the central directory";
    QTest::newRow("a record's signature damaged") << SpoilArchive([](Archive& a) {
        a.centralRecord = [](std::string& r, std::size_t i) { if (i == 2) r[1] = 'Q'; };
    }) << "damaged central directory";
    QTest::newRow("an encrypted member") << SpoilArchive([](Archive& a) { a.items[2].flags = 0x0001; }) << "encrypted";
    QTest::newRow("strong encryption") << SpoilArchive([](Archive& a) { a.items[2].flags = 0x0040; }) << "encrypted";
    QTest::newRow("a stored member with a data descriptor") << SpoilArchive([](Archive& a) { a.items[2].flags = 0x0008; })
                                                            << "stored member with a data descriptor";
    QTest::newRow("bzip2") << SpoilArchive([](Archive& a) { a.items[2].method = 12; }) << "compression method 12";
    // The size also differs from the 10 stored bytes, but the zip64 marker has to be reported, not
    // the difference.
    QTest::newRow("a zip64 member") << SpoilArchive([](Archive& a) { a.items[2].size = 0xFFFFFFFF; }) << "zip64 member";
    QTest::newRow("made on another system") << SpoilArchive([](Archive& a) { a.items[2].madeBy = 0x0014; })
                                            << "without Unix modes";
    // 010644 has the file type bits of a FIFO, 010000, with ordinary permissions.
    QTest::newRow("a FIFO") << SpoilArchive([](Archive& a) { a.items[2].mode = 010644; }) << "no file, folder or symlink";
    QTest::newRow("a stored member whose sizes differ") << SpoilArchive([](Archive& a) { a.items[2].size = 11; })
                                                        << "sizes differ";
    QTest::newRow("a name listed twice") << SpoilArchive([](Archive& a) { a.items[4].name = "A.app/Contents/data"; })
                                         << "listed twice";
    QTest::newRow("a file named like a folder") << SpoilArchive([](Archive& a) { a.items[2].name = "A.app/Contents/x/"; })
                                                << "named like a folder";
    QTest::newRow("a member past the members") << SpoilArchive([](Archive& a) {
        a.centralRecord = [](std::string& r, std::size_t i) { if (i == 4) put32(r, 42, 100000); };
    }) << "points outside the archive's members";
    QTest::newRow("overlapping members") << SpoilArchive([](Archive& a) {
        // 120 lies inside the member that runs from 81 to 140. That member needs 30 + 19 + 10 = 59
        // bytes and would have only 39.
        a.centralRecord = [](std::string& r, std::size_t i) { if (i == 3) put32(r, 42, 120); };
    }) << "overlap";
    QTest::newRow("two members at one place") << SpoilArchive([](Archive& a) {
        a.centralRecord = [](std::string& r, std::size_t i) { if (i == 1) put32(r, 42, 0); };
    }) << "overlap";
    QTest::newRow("data longer than the gap to the next member") << SpoilArchive([](Archive& a) {
        // Both sizes become 30, or the check for differing sizes would speak first. The member
        // then needs 30 + 19 + 30 = 79 bytes, and the next one starts after 59.
        a.centralRecord = [](std::string& r, std::size_t i) { if (i == 2) { put32(r, 20, 30); put32(r, 24, 30); } };
    }) << "overlap";
}

void TestZipDirectory::refuses()
{
    QFETCH(SpoilArchive, spoil);
    QFETCH(QString, why);
    Archive good;
    // The unspoiled archive must be taken, so that a refusal below comes from the row's one
    // change.
    QCOMPARE(readMembers(good.bytes()).size(), good.items.size());
    Archive archive;
    spoil(archive);
    try {
        readMembers(archive.bytes());
        QFAIL("taken");
    } catch (const ZipLayoutError& error) {
        // A refusal for another reason fails too; otherwise a row could pass without reaching the
        // check it is meant for.
        QVERIFY2(QString::fromStdString(error.what()).contains(why), error.what());
    }
}

void TestZipDirectory::localHeaderMustAgree_data()
{
    QTest::addColumn<int>("at");      // a byte of the stored member's local header, from its start
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("why");
    QTest::newRow("no local header") << 0 << QByteArray("X") << "no local header";
    QTest::newRow("another name") << 30 << QByteArray("B") << "names another member";
    QTest::newRow("another method") << 8 << QByteArray("\x08", 1) << "disagrees";
    QTest::newRow("encrypted here") << 6 << QByteArray("\x01", 1) << "disagrees";
    // The length has to be given: without it the text would end at the zero byte and the row would
    // change nothing. The checksum's low byte goes from 0x78 to 0.
    QTest::newRow("another CRC") << 14 << QByteArray("\x00", 1) << "disagrees";
    QTest::newRow("another size") << 22 << QByteArray("\x0b", 1) << "disagrees";
    // The extra field's length becomes 64, so the data would start 30 + 19 + 64 = 113 bytes in,
    // while the member spans only 59.
    QTest::newRow("an extra field that runs into the next member") << 28 << QByteArray("\x40", 1) << "runs past";
}

void TestZipDirectory::localHeaderMustAgree()
{
    QFETCH(int, at);
    QFETCH(QByteArray, value);
    QFETCH(QString, why);
    Archive archive;
    std::string bytes = archive.bytes();
    // Read before the damage, so member holds what the directory says and only the local header
    // departs from it.
    const std::vector<ZipMember> members = readMembers(bytes);
    const ZipMember& member = members[2];
    // Replaces as many bytes as it writes, which keeps the later offsets true.
    bytes.replace(member.localOffset + at, value.size(), value.toStdString());
    try {
        ZipDirectory::dataStart(std::string_view(bytes).substr(member.localOffset, member.span()), member);
        QFAIL("taken");
    } catch (const ZipLayoutError& error) {
        QVERIFY2(QString::fromStdString(error.what()).contains(why), error.what());
    }
}

VF_TEST_GUILESS_MAIN(TestZipDirectory)
#include "TestZipDirectory.moc"
