/*
 * Writes a zip in two passes. libarchive first writes the items, with FIFOs and devices entered as
 * regular files; then the finished file is read back, setModes() patches the type of those entries
 * in the central directory, and the bytes are written over the old ones.
 */
#include "ZipMaker.h"

#include <QFile>

#include <archive.h>
#include <archive_entry.h>

#include <sys/stat.h>

namespace ZipMaker {

namespace {

// Zip fields are little-endian; going through quint8 keeps bytes from 0x80 up from being
// sign-extended.
quint16 read16(const QByteArray& bytes, qsizetype at)
{
    return quint16(quint8(bytes[at]) | (quint8(bytes[at + 1]) << 8));
}

// Gives the named entries their Unix type in the central directory's
// external attributes (the upper 16 bits), where zip readers take the mode.
void setModes(QByteArray& zip, const std::vector<Item>& items)
{
    const QByteArray signature("PK\x01\x02", 4);
    // A central directory record has 46 fixed bytes before its name; the name's length is at
    // offset 28 and the external attributes at 38.
    for (qsizetype at = zip.indexOf(signature); at >= 0 && at + 46 <= zip.size(); at = zip.indexOf(signature, at + 4)) {
        const std::string name = zip.mid(at + 46, read16(zip, at + 28)).toStdString();
        for (const Item& item : items) {
            if (item.name != name || (item.kind != Item::Fifo && item.kind != Item::Device))
                continue;
            // A FIFO with mode 0644 gives 0x11A4, shifted to 0x11A40000 and stored as 00 00 A4 11.
            const quint32 mode = (item.kind == Item::Fifo ? S_IFIFO : S_IFCHR) | quint32(item.mode);
            const quint32 attributes = mode << 16;
            for (int byte = 0; byte < 4; ++byte)
                zip[at + 38 + byte] = char((attributes >> (8 * byte)) & 0xff);
        }
    }
}

} // namespace

bool write(const QString& path, const std::vector<Item>& items, bool stored)
{
    archive* zip = archive_write_new();
    archive_write_set_format_zip(zip);
    if (stored)
        archive_write_set_options(zip, "zip:compression=store");
    bool ok = archive_write_open_filename(zip, QFile::encodeName(path).constData()) == ARCHIVE_OK;
    archive_entry* entry = archive_entry_new();
    for (const Item& item : items) {
        if (!ok)
            break;
        archive_entry_clear(entry);
        archive_entry_set_pathname(entry, item.name.c_str());
        archive_entry_set_perm(entry, mode_t(item.mode));
        archive_entry_set_mtime(entry, 1700000000, 0);
        switch (item.kind) {
        case Item::Folder:
            archive_entry_set_filetype(entry, AE_IFDIR);
            break;
        case Item::Symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, item.data.c_str());
            break;
        // FIFOs and devices come here as well: setModes() gives them their real type later.
        default:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, la_int64_t(item.data.size()));
        }
        ok = archive_write_header(zip, entry) == ARCHIVE_OK;
        if (ok && (item.kind == Item::File || item.kind == Item::Fifo || item.kind == Item::Device) && !item.data.empty())
            ok = archive_write_data(zip, item.data.data(), item.data.size()) == la_ssize_t(item.data.size());
    }
    archive_entry_free(entry);
    // Closing writes the central directory, so it comes first in the condition and runs even after
    // an earlier failure.
    ok = archive_write_close(zip) == ARCHIVE_OK && ok;
    archive_write_free(zip);
    if (!ok)
        return false;

    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    setModes(bytes, items);
    file.seek(0);
    // The patch changes no lengths, so writing from the start replaces the file exactly.
    return file.write(bytes) == bytes.size();
}

} // namespace ZipMaker
