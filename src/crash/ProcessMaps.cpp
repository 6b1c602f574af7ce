/*
 * Turns the text of a maps listing into a list of address ranges and answers questions about it.
 * parse() builds the list, and current() feeds it this process's own listing; the lookups only
 * read it. Addresses move between two processes by way of the offset in the file, which stays the
 * same wherever the file is loaded.
 */
#include "crash/ProcessMaps.h"

#include <QFile>

#include <algorithm>

namespace {

bool hexNumber(const QByteArray& text, quint64& out)
{
    bool ok = false;
    out = text.toULongLong(&ok, 16);
    return ok;
}

} // namespace

ProcessMaps ProcessMaps::parse(const QByteArray& text)
{
    ProcessMaps maps;
    for (const QByteArray& line : text.split('\n')) {
        // start-end perms offset dev inode [path]; the path may hold spaces.
        QList<QByteArray> fields;
        // Only the first five fields are split at spaces; position then stands where the padding
        // before the path begins, so spaces inside the path survive.
        qsizetype position = 0;
        for (int i = 0; i < 5 && position < line.size(); ++i) {
            const qsizetype space = line.indexOf(' ', position);
            fields.append(line.mid(position, space < 0 ? -1 : space - position));
            position = space < 0 ? line.size() : space + 1;
        }
        // Drops the empty piece after the last line break, and lines cut short.
        if (fields.size() < 5)
            continue;
        const QByteArray rest = line.mid(position).trimmed();
        const qsizetype dash = fields[0].indexOf('-');
        Mapping m;
        bool inode = false;
        m.inode = fields[4].toULongLong(&inode);
        // Addresses and offset are hexadecimal, the inode decimal. Empty or reversed ranges are
        // dropped, so end - start is above zero for all kept mappings.
        if (dash < 0 || !hexNumber(fields[0].left(dash), m.start) || !hexNumber(fields[0].mid(dash + 1), m.end)
            || !hexNumber(fields[2], m.offset) || !inode || m.end <= m.start)
            continue;
        m.executable = fields[1].size() >= 3 && fields[1][2] == 'x';
        m.path = QString::fromUtf8(rest);
        maps.m_mappings.append(m);
    }
    return maps;
}

ProcessMaps ProcessMaps::current()
{
    QFile file(QStringLiteral("/proc/self/maps"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse(file.readAll());
}

const ProcessMaps::Mapping* ProcessMaps::find(quint64 address) const
{
    // The end is exclusive: 0x2000 is not in 0x1000-0x2000. The pointer leads into m_mappings and
    // lives no longer than this object.
    for (const Mapping& m : m_mappings)
        if (address >= m.start && address < m.end)
            return &m;
    return nullptr;
}

std::optional<quint64> ProcessMaps::translate(quint64 address, const ProcessMaps& other) const
{
    const Mapping* here = find(address);
    // Anonymous memory and entries such as [vdso] have no file whose offsets could be matched.
    if (here == nullptr || here->inode == 0 || !here->path.startsWith(u'/'))
        return std::nullopt;
    // With start 0x7000 and offset 0x1000, address 0x7234 is file offset 0x1234; if the other
    // process maps offset 0x1000 at 0x9000, the result is 0x9234.
    const quint64 fileOffset = address - here->start + here->offset;
    for (const Mapping& there : other.m_mappings) {
        if (!there.executable || there.inode != here->inode || there.path != here->path)
            continue;
        if (fileOffset >= there.offset && fileOffset < there.offset + (there.end - there.start))
            return there.start + (fileOffset - there.offset);
    }
    return std::nullopt;
}

std::optional<quint64> ProcessMaps::imageBase(const QString& path) const
{
    std::optional<quint64> base;
    for (const Mapping& m : m_mappings)
        if (m.path == path && m.offset == 0 && (!base || m.start < *base))
            base = m.start;
    return base;
}

QList<CrashEvent::Image> ProcessMaps::images() const
{
    QList<CrashEvent::Image> images;
    for (const Mapping& m : m_mappings) {
        if (!m.executable || m.inode == 0 || !m.path.startsWith(u'/'))
            continue;
        if (std::any_of(images.cbegin(), images.cend(), [&](const auto& i) { return i.codeFile == m.path; }))
            continue;
        CrashEvent::Image image;
        image.codeFile = m.path;
        // Without a mapping of the file's beginning, the first executable range stands in for the
        // base.
        image.imageAddr = imageBase(m.path).value_or(m.start);
        quint64 end = m.end;
        // The image reaches to the end of its last mapping, data included: ranges 0x5000-0x6000,
        // 0x6000-0x9000 and 0x9000-0xa000 give base 0x5000 and size 0x5000.
        for (const Mapping& other : m_mappings)
            if (other.path == m.path && other.inode == m.inode)
                end = std::max(end, other.end);
        image.imageSize = end - image.imageAddr;
        images.append(image);
    }
    std::sort(images.begin(), images.end(), [](const auto& a, const auto& b) { return a.imageAddr < b.imageAddr; });
    return images;
}
