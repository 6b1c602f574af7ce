#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

// A JPEG of one colour, as the sibling apps' thumbnails are stored.
inline QByteArray solidJpeg(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// A thumbnail of one colour at the size the sibling apps store.
inline QByteArray thumbnailJpeg(QColor color = Qt::green)
{
    return solidJpeg(QSize(64, 36), color);
}
