#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>

// Pictures for the demo's projects, drawn here so that the demo ships no
// image files: a night in a club under two apps' lights, a podcast episode's
// waveform. The same seed draws the same picture.
namespace Thumbnails {

QImage night(quint32 seed, const QColor& light, const QColor& otherLight);
QImage episode(quint32 seed, const QColor& accent);

// The image as JPEG bytes; empty when it could not be encoded.
QByteArray jpeg(const QImage& image);

} // namespace Thumbnails
