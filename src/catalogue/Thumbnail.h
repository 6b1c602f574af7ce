#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Thumbnails stay encoded; these only check that the platform can read them
// as an image (header and size, no pixels decoded).
namespace Thumbnail {

// The thumb text of a night file: Base64, optionally after a data-URL header
// ending in a comma. Empty when there is no readable image.
QByteArray fromText(QByteArrayView text);
// An image file's bytes. Empty when missing or not a readable image.
QByteArray fromFile(const QString& path);
// Whether the bytes are an image the platform can read.
bool readable(const QByteArray& encoded);

} // namespace Thumbnail
