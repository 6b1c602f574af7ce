#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Thumbnails stay encoded; these check that the platform can read them as an
// image by what is cheap to look at (the header, and whether a PNG is whole):
// the window decodes them only at the size it draws them.
namespace Thumbnail {

// The thumb text of a night file: Base64, optionally after a data-URL header
// ending in a comma. Empty when there is no readable image.
QByteArray fromText(QByteArrayView text);
// An image file's bytes. Empty when missing or not a readable image.
QByteArray fromFile(const QString& path);
// Whether the bytes are an image the platform can decode, as far as its
// header and structure tell: a JPEG whose scans are damaged passes.
bool readable(const QByteArray& encoded);

} // namespace Thumbnail
