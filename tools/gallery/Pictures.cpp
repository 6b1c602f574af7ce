/*
 * Draws two fixed kinds of picture in memory and returns them as encoded image bytes, without
 * touching the disk. Each picture is painted at a set size, the painter is ended, and encode
 * writes the finished image into a byte array.
 */
#include "Pictures.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

namespace Pictures {

namespace {

QByteArray encode(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

} // namespace

QByteArray stage(int seed)
{
    QImage image(1280, 720, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 720);
    // The remainder keeps the hue within 0 to 359 for seeds from zero up: seed 1 gives 270, seed 3
    // gives 410, which wraps to 50.
    sky.setColorAt(0, QColor::fromHsv((200 + seed * 70) % 360, 160, 60));
    sky.setColorAt(1, QColor::fromHsv((260 + seed * 70) % 360, 200, 20));
    painter.fillRect(image.rect(), sky);
    for (int i = 0; i < 5; ++i) {
        // Centres lie between 180 and 379 down, so with a radius of 180 a light ends at 559 at the
        // lowest, just above the floor that starts at 560.
        const QPointF centre(160 + i * 240, 180 + ((i * 97 + seed * 53) % 200));
        QRadialGradient light(centre, 180);
        light.setColorAt(0, QColor::fromHsv((seed * 40 + i * 50) % 360, 120, 255, 200));
        light.setColorAt(1, Qt::transparent);
        painter.setBrush(light);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(centre, 180, 180);
    }
    painter.fillRect(QRect(0, 560, 1280, 160), QColor(8, 8, 10));
    painter.end();
    return encode(image, "JPEG");
}

QByteArray portrait()
{
    QImage image(600, 1400, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient band(0, 0, 0, 1400);
    band.setColorAt(0, QColor(40, 60, 120));
    band.setColorAt(0.5, QColor(220, 140, 60));
    band.setColorAt(1, QColor(30, 20, 40));
    painter.fillRect(image.rect(), band);
    painter.end();
    return encode(image, "PNG");
}

} // namespace Pictures
