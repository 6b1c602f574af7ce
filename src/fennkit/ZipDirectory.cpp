/*
 * Finds and checks a zip archive's central directory in byte ranges that the caller fetches; it
 * does no reading of its own. The archive's tail goes to locate, the bytes at the returned
 * location to read, and the bytes of one member's span to dataStart, which answers with an offset
 * in the whole archive. Each step builds on the one before: read takes the location's offset as
 * the limit for the members and sets each member's end, and dataStart needs that end through
 * span().
 */
#include "fennkit/ZipDirectory.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <unordered_set>

namespace {

constexpr std::uint32_t endSignature = 0x06054b50;
constexpr std::uint32_t zip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t centralSignature = 0x02014b50;
constexpr std::uint32_t localSignature = 0x04034b50;
constexpr std::uint64_t centralHeaderSize = 46;
constexpr std::uint64_t zip64LocatorSize = 20;
constexpr unsigned unixHost = 3;

constexpr std::uint16_t encrypted = 0x0001;
constexpr std::uint16_t descriptor = 0x0008;
constexpr std::uint16_t strongEncryption = 0x0040;
constexpr std::uint16_t maskedDirectory = 0x2000;

// Little-endian fields at an offset the caller has bounded.
std::uint16_t u16(std::string_view bytes, std::uint64_t at)
{
    // Each byte becomes unsigned first, as a negative char would spread its sign over the high
    // bits. The bytes 50 4B read as 0x4B50.
    return std::uint16_t(std::uint8_t(bytes[at]) | std::uint8_t(bytes[at + 1]) << 8);
}

std::uint32_t u32(std::string_view bytes, std::uint64_t at)
{
    return std::uint32_t(u16(bytes, at)) | std::uint32_t(u16(bytes, at + 2)) << 16;
}

[[noreturn]] void refuseLayout(const std::string& why)
{
    throw ZipLayoutError(why);
}

ZipMember::Kind memberKind(unsigned unixMode, const std::string& name)
{
    // The Unix type bits decide, not the name: mode 040755 named "a" is a folder, while mode
    // 0100644 named "a/" is refused.
    switch (unixMode & S_IFMT) {
    case S_IFDIR:
        return ZipMember::Kind::directory;
    case S_IFREG:
        if (name.ends_with('/'))
            refuseLayout("a file named like a folder: " + name);
        return ZipMember::Kind::file;
    case S_IFLNK:
        return ZipMember::Kind::symlink;
    default:
        refuseLayout("no file, folder or symlink: " + name);
    }
}

// One central directory record at `at`; moves `at` past it.
ZipMember member(std::string_view directory, std::uint64_t& at)
{
    // `at` never passes the directory's size, so this subtraction cannot wrap. A directory with
    // fewer records than its entry count ends up here with too few bytes left.
    if (directory.size() - at < centralHeaderSize || u32(directory, at) != centralSignature)
        refuseLayout("a damaged central directory at record byte " + std::to_string(at));
    const std::uint16_t nameLength = u16(directory, at + 28);
    // The name, extra field and comment follow the fixed part, each with its own length: a 9-byte
    // name, 24 extra bytes and no comment make 46 + 9 + 24 = 79.
    const std::uint64_t recordSize =
        centralHeaderSize + nameLength + u16(directory, at + 30) + u16(directory, at + 32);
    if (directory.size() - at < recordSize)
        refuseLayout("a central directory record past the directory's end");
    std::string name(directory.substr(at + centralHeaderSize, nameLength));
    ZipMember m;
    m.flags = u16(directory, at + 8);
    m.method = u16(directory, at + 10);
    m.crc32 = u32(directory, at + 16);
    m.compressedSize = u32(directory, at + 20);
    m.size = u32(directory, at + 24);
    m.localOffset = u32(directory, at + 42);
    // The high byte of this field is the system that made the entry. For Unix, the upper half of
    // the external attributes is the file mode: 0x81A40000 gives 0x81A4, which is 0100644, a
    // regular file.
    const unsigned host = u16(directory, at + 4) >> 8;
    const unsigned unixMode = u32(directory, at + 38) >> 16;
    const std::uint16_t firstDisk = u16(directory, at + 34);
    // Moved only now, because the offsets above count from the record's start.
    at += recordSize;

    if (name.empty() || name.find('\0') != std::string::npos)
        refuseLayout("a member without a proper name");
    if (m.flags & (encrypted | strongEncryption | maskedDirectory))
        refuseLayout("an encrypted member: " + name);
    if (m.method != ZipMember::stored && m.method != ZipMember::deflated)
        refuseLayout("compression method " + std::to_string(m.method) + ": " + name);
    // Stored data has no end mark of its own, so a reader going front to back could not tell where
    // it stops if the sizes came only after it.
    if (m.method == ZipMember::stored && (m.flags & descriptor))
        refuseLayout("a stored member with a data descriptor: " + name);
    // A field of all ones is the zip64 sign that the real value sits elsewhere. This comes before
    // the disk check so that 0xFFFF is reported as zip64, not as another disk.
    if (m.compressedSize == 0xFFFFFFFF || m.size == 0xFFFFFFFF || m.localOffset == 0xFFFFFFFF || firstDisk == 0xFFFF)
        refuseLayout("a zip64 member: " + name);
    if (firstDisk != 0)
        refuseLayout("a member on another disk: " + name);
    if (m.method == ZipMember::stored && m.compressedSize != m.size)
        refuseLayout("a stored member whose sizes differ: " + name);
    if (host != unixHost || unixMode == 0)
        refuseLayout("a member without Unix modes: " + name);
    m.kind = memberKind(unixMode, name);
    m.mode = unixMode & 07777;
    // Drops one slash at most: "a/" becomes "a", while "/" and "a//" fail the next check, as does
    // a symlink whose name ends in a slash.
    if (m.kind == ZipMember::Kind::directory && name.ends_with('/'))
        name.pop_back();
    if (name.empty() || name.ends_with('/'))
        refuseLayout("a member without a proper name");
    m.name = std::move(name);
    return m;
}

} // namespace

ZipDirectory::Location ZipDirectory::locate(std::string_view tail, std::uint64_t archiveSize)
{
    // Keeps the subtraction for tailStart from wrapping.
    if (tail.size() > archiveSize)
        refuseLayout("more bytes than the archive holds");
    if (tail.size() < endRecordSize)
        refuseLayout("no end record: the archive is too short");
    const std::uint64_t tailStart = archiveSize - tail.size();
    // The last end record whose comment reaches exactly to the archive's end.
    for (std::uint64_t i = tail.size() - endRecordSize + 1; i-- > 0;) {
        // The loop starts 22 bytes before the end, so the fixed fields are in range for every i.
        // In a 100-byte tail, a record with a 5-byte comment matches at 73, since 73 + 22 + 5 =
        // 100.
        if (u32(tail, i) != endSignature || i + endRecordSize + u16(tail, i + 20) != tail.size())
            continue;
        const std::uint16_t disk = u16(tail, i + 4);
        const std::uint16_t directoryDisk = u16(tail, i + 6);
        const std::uint16_t onDisk = u16(tail, i + 8);
        const std::uint16_t entries = u16(tail, i + 10);
        const std::uint32_t size = u32(tail, i + 12);
        const std::uint32_t offset = u32(tail, i + 16);
        // A zip64 locator sits directly before the end record, so it is looked for there even when
        // no field is all ones. The test of i keeps the offset from going below zero.
        if (entries == 0xFFFF || size == 0xFFFFFFFF || offset == 0xFFFFFFFF
            || (i >= zip64LocatorSize && u32(tail, i - zip64LocatorSize) == zip64LocatorSignature))
            refuseLayout("a zip64 archive");
        if (disk != 0 || directoryDisk != 0 || onDisk != entries)
            refuseLayout("an archive that spans several disks");
        // From a place in the tail to one in the archive: with 1000 bytes, a 100-byte tail and i =
        // 78, the record is at 978, and a directory of 200 bytes must start at 778.
        const std::uint64_t endAt = tailStart + i;
        if (std::uint64_t(offset) + size > endAt)
            refuseLayout("a central directory that points outside the archive");
        if (std::uint64_t(offset) + size != endAt)
            refuseLayout("bytes between the central directory and its end record");
        return {.offset = offset, .size = size, .entries = entries};
    }
    refuseLayout("no end record");
}

std::vector<ZipMember> ZipDirectory::read(std::string_view directory, const Location& where, std::uint64_t archiveSize)
{
    if (directory.size() != where.size || where.offset + where.size > archiveSize)
        refuseLayout("a central directory of the wrong size");
    std::vector<ZipMember> members;
    members.reserve(where.entries);
    std::uint64_t at = 0;
    for (std::uint64_t i = 0; i < where.entries; ++i)
        members.push_back(member(directory, at));
    // Too few records fail in member() and spare bytes fail here, so the entry count and the byte
    // size must both fit.
    if (at != directory.size())
        refuseLayout("more in the central directory than its entries");

    // Folder names have lost their slash, so a file "a" and a folder "a/" count as the same name.
    // The set holds views into the members' strings, which the sort below moves about: it must not
    // be used after that.
    std::unordered_set<std::string_view> names;
    for (const ZipMember& m : members) {
        if (!names.insert(m.name).second)
            refuseLayout("a name listed twice: " + m.name);
    }
    std::sort(members.begin(), members.end(),
              [](const ZipMember& a, const ZipMember& b) { return a.localOffset < b.localOffset; });
    // Once sorted, each member ends where the next begins, and the last one at the directory:
    // members at 0 and 500 with the directory at 900 get spans of 500 and 400. Two members at the
    // same offset leave the first an empty span, which the overlap check refuses.
    for (std::size_t i = 0; i < members.size(); ++i) {
        ZipMember& m = members[i];
        m.end = i + 1 < members.size() ? members[i + 1].localOffset : where.offset;
        // At least its header, its name and its data, before the next member.
        const std::uint64_t least = localHeaderSize + m.name.size() + m.compressedSize;
        if (m.localOffset >= where.offset || m.localOffset + least > where.offset)
            refuseLayout("a member that points outside the archive's members: " + m.name);
        // The last member's end is the directory's offset, which the check above has already
        // covered, so this fires only when a next member exists and members[i + 1] is in range.
        if (m.localOffset + least > m.end)
            refuseLayout("members that overlap: " + m.name + " and " + members[i + 1].name);
    }
    return members;
}

std::uint64_t ZipDirectory::dataStart(std::string_view span, const ZipMember& member)
{
    if (span.size() < localHeaderSize || u32(span, 0) != localSignature)
        refuseLayout("no local header where the directory puts " + member.name);
    const std::uint16_t flags = u16(span, 6);
    const std::uint64_t nameLength = u16(span, 26);
    // The extra field's length comes from the local header, as it may differ from the directory's.
    // With a 9-byte name and 28 extra bytes the data starts at 67, so for a member at 500 the
    // result is 567.
    const std::uint64_t start = localHeaderSize + nameLength + u16(span, 28);
    // Only the header and the name need to be in the bytes given. The extra field is skipped
    // unread, and the data is checked against the member's span, not against the size of these
    // bytes.
    if (span.size() < localHeaderSize + nameLength)
        refuseLayout("a local header cut short: " + member.name);
    std::string_view name = span.substr(localHeaderSize, nameLength);
    // The directory's copy of the name has lost its slash, so the local one must lose it too
    // before they are compared.
    if (member.kind == ZipMember::Kind::directory && name.ends_with('/'))
        name.remove_suffix(1);
    if (name != member.name)
        refuseLayout("a local header that names another member: " + member.name);
    if (u16(span, 8) != member.method || (flags & (encrypted | strongEncryption)) || (flags & descriptor) != (member.flags & descriptor))
        refuseLayout("a local header that disagrees with the directory: " + member.name);
    // Without a descriptor a streaming reader goes by these: they must agree.
    if (!(flags & descriptor)
        && (u32(span, 14) != member.crc32 || u32(span, 18) != member.compressedSize || u32(span, 22) != member.size))
        refuseLayout("a local header that disagrees with the directory: " + member.name);
    if (start + member.compressedSize > member.span())
        refuseLayout("a member whose data runs past its place: " + member.name);
    return member.localOffset + start;
}
