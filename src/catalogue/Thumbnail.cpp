#include "catalogue/Thumbnail.h"

#include "catalogue/StrictBase64.h"
#include "platform/RegularFile.h"

#include <QBuffer>
#include <QImageReader>

namespace Thumbnail {

namespace {

// A thumbnail, not a photo library: anything bigger is left out.
constexpr qint64 maxThumbnailSize = 16 * 1024 * 1024;

quint32 bigEndian32(const char* bytes)
{
    const auto* b = reinterpret_cast<const quint8*>(bytes);
    return quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | quint32(b[3]);
}

// Whether a PNG holds every chunk its lengths promise, up to its end chunk.
bool wholePng(QByteArrayView png)
{
    constexpr qsizetype signature = 8;
    constexpr qsizetype frame = 12; // length, type, checksum
    qsizetype at = signature;
    while (png.size() - at >= frame) {
        const qint64 length = bigEndian32(png.data() + at);
        if (length > png.size() - at - frame)
            return false;
        if (png.sliced(at + 4, 4) == QByteArrayView("IEND"))
            return true;
        at += frame + length;
    }
    return false;
}

} // namespace

bool readable(const QByteArray& encoded)
{
    if (encoded.isEmpty())
        return false;
    QByteArray data = encoded; // shares, no copy
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid() || size.isEmpty())
        return false;
    const QByteArray format = reader.format();
    // A JPEG's header is read through to the start of its first scan, and
    // what follows decodes however short it is. Decoding it all here made a
    // first scan of years of nights take seconds; the card decodes it at
    // the size it draws, and one that fails there looks like no picture.
    if (format == "jpeg")
        return true;
    // A PNG cut short fails to decode: its chunks must all be there.
    if (format == "png")
        return wholePng(encoded);
    // Rarer formats have no such cheap tell: a decode, at an eighth of the
    // size, whose pixels are dropped.
    reader.setScaledSize(QSize((size.width() + 7) / 8, (size.height() + 7) / 8));
    return !reader.read().isNull();
}

QByteArray fromText(QByteArrayView text)
{
    // Split at the first comma, dropping empty pieces: the data is what
    // follows a header, or the whole text when there is none.
    const qsizetype comma = text.indexOf(',');
    QByteArrayView data = text;
    if (comma >= 0) {
        const QByteArrayView before = text.first(comma);
        const QByteArrayView after = text.sliced(comma + 1);
        data = after.isEmpty() ? before : after;
    }
    if (data.isEmpty())
        return {};
    auto decoded = StrictBase64::decode(data);
    if (!decoded || !readable(*decoded))
        return {};
    return std::move(*decoded);
}

QByteArray fromFile(const QString& path)
{
    // Exactly the file's size: the model keeps these bytes for as long as the
    // project is listed, so no spare capacity. Only a regular file: a FIFO
    // put under the name would stall the read.
    auto bytes = RegularFile::read(path, maxThumbnailSize);
    if (!bytes || !readable(*bytes))
        return {};
    return std::move(*bytes);
}

} // namespace Thumbnail
