#include "catalogue/Thumbnail.h"

#include "catalogue/StrictBase64.h"
#include "platform/RegularFile.h"

#include <QBuffer>
#include <QImageReader>

namespace Thumbnail {

namespace {

// A thumbnail, not a photo library: anything bigger is left out.
constexpr qint64 maxThumbnailSize = 16 * 1024 * 1024;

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
    // A valid header says little about the data behind it: decode it, at an
    // eighth of its size, which JPEG does while decoding, for a fraction of a
    // full decode. What fails here would leave a card's picture empty.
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
