#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Thumbnails stay encoded; these check that the platform can read them as an
// image, with a decode at a reduced size whose pixels are dropped.
namespace Thumbnail {

// The thumb text of a night file: Base64, optionally after a data-URL header
// ending in a comma. Empty when there is no readable image.
QByteArray fromText(QByteArrayView text);
// An image file's bytes. Empty when missing or not a readable image.
QByteArray fromFile(const QString& path);
// Whether the bytes are an image the platform can decode.
bool readable(const QByteArray& encoded);

} // namespace Thumbnail
