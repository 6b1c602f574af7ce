/*
 * Paints 480 by 300 pictures with QPainter and encodes them as JPEG in memory. Each picture is
 * built from back to front: a gradient background, then light, then the shapes in front of it. All
 * chance comes from one generator seeded by the caller and drawn from in a fixed order, so adding,
 * removing or moving a random call changes what follows it for the same seed.
 */
#include "Thumbnails.h"

#include <QBuffer>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <cmath>
#include <numbers>

namespace Thumbnails {

namespace {

constexpr QSize size(480, 300);

QColor withAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

// The angle is in radians from straight down, since sine feeds x and cosine feeds y: 0 points down
// and positive values lean right. The spread is half of the cone's opening. The length is 300 *
// 1.4 = 420, so a steep beam runs past the bottom edge.
void beam(QPainter& painter, QPointF from, double angle, double spread, const QColor& color)
{
    const double length = size.height() * 1.4;
    const QPointF left = from + QPointF(std::sin(angle - spread), std::cos(angle - spread)) * length;
    const QPointF right = from + QPointF(std::sin(angle + spread), std::cos(angle + spread)) * length;
    QPainterPath path;
    path.moveTo(from);
    path.lineTo(left);
    path.lineTo(right);
    path.closeSubpath();
    // The fade runs from the source to the middle of the far edge, so the beam is fully
    // transparent where the triangle ends and shows no hard border.
    QLinearGradient fade(from, (left + right) / 2);
    fade.setColorAt(0, withAlpha(color, 170));
    fade.setColorAt(1, withAlpha(color, 0));
    painter.fillPath(path, fade);
}

// Leaves the painter with this gradient as brush and no pen; callers that draw afterwards must set
// their own.
void glow(QPainter& painter, QPointF centre, double radius, const QColor& color, int alpha)
{
    QRadialGradient gradient(centre, radius);
    gradient.setColorAt(0, withAlpha(color, alpha));
    gradient.setColorAt(1, withAlpha(color, 0));
    painter.setBrush(gradient);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(centre, radius, radius);
}

void crowd(QPainter& painter, QRandomGenerator& random)
{
    const QColor shadow(6, 4, 12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shadow);
    for (int row = 0; row < 2; ++row) {
        // The first row has its base at 290 and the second at 308. With the offsets below, heads
        // sit at y 229 to 244 and then 253 to 268, so the later row is lower and overlaps the
        // earlier one as the nearer people.
        const double base = size.height() - 10 + row * 18;
        // The step is drawn anew after each figure, 22 to 35 pixels, which keeps the spacing
        // uneven. Starting at -10 and ending past the right edge lets figures be cut off by the
        // frame.
        for (double x = -10; x < size.width() + 10; x += 22 + random.bounded(14)) {
            const double head = 9 + random.bounded(4);
            const double y = base - 46 - random.bounded(16) + row * 6;
            painter.drawEllipse(QPointF(x, y), head, head * 1.15);
            // Even the highest body ends at 229 + 9 + 70 = 308, below the 300 pixel frame, so no
            // gap shows under it.
            painter.drawRoundedRect(QRectF(x - 20, y + head, 40, 70), 14, 14);
            if (random.bounded(5) == 0) { // a raised arm
                QPen arm(shadow, 7, Qt::SolidLine, Qt::RoundCap);
                painter.setPen(arm);
                painter.drawLine(QPointF(x + 12, y + head + 6), QPointF(x + 18 + random.bounded(10), y - 34));
                // Without this reset the next head and body would get the arm's thick outline.
                painter.setPen(Qt::NoPen);
            }
        }
    }
}

} // namespace

QImage night(quint32 seed, const QColor& light, const QColor& otherLight)
{
    QRandomGenerator random(seed);
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient room(0, 0, 0, size.height());
    room.setColorAt(0, QColor(12, 7, 24));
    room.setColorAt(1, QColor(30, 16, 46));
    painter.fillRect(image.rect(), room);

    // Light adds up where beams cross, as in a hazy room.
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    // Gives 4 to 6 beams, because bounded(3) yields 0, 1 or 2.
    const int beams = 4 + int(random.bounded(3));
    for (int i = 0; i < beams; ++i) {
        // Sources lie between 10 and 90 percent of the width, just above the frame. Angles stay
        // within 0.55 radians of vertical, and the two colours alternate, starting with light.
        const QPointF rig(size.width() * (0.1 + 0.8 * random.generateDouble()), -8);
        const double angle = (random.generateDouble() - 0.5) * 1.1;
        beam(painter, rig, angle, 0.05 + 0.06 * random.generateDouble(), i % 2 ? otherLight : light);
    }
    glow(painter, QPointF(size.width() * random.generateDouble(), size.height() * 0.55), 160, light, 70);
    glow(painter, QPointF(size.width() * random.generateDouble(), size.height() * 0.45), 120, otherLight, 60);
    // The crowd must cover the light. In Plus mode its near-black colour would add almost nothing
    // and the figures would vanish.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

    crowd(painter, random);
    return image;
}

QImage episode(quint32 seed, const QColor& accent)
{
    QRandomGenerator random(seed);
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient studio(0, 0, size.width(), size.height());
    // The factors are percentages: 420 divides the accent's brightness by 4.2 and 220 by 2.2, so
    // the picture brightens towards the lower right.
    studio.setColorAt(0, accent.darker(420));
    studio.setColorAt(1, accent.darker(220));
    painter.fillRect(image.rect(), studio);
    glow(painter, QPointF(size.width() * 0.75, size.height() * 0.35), 200, accent, 90);

    // Two voices taking turns: the waveform's loudness moves between them.
    const double phase = random.generateDouble() * 2 * std::numbers::pi;
    const double middle = size.height() * 0.62;
    const int bars = 60;
    // 480 / 60 gives 8 pixels per bar, of which 5 are painted and 1.5 stay free on each side.
    const double step = double(size.width()) / bars;
    for (int i = 0; i < bars; ++i) {
        const double t = double(i) / bars;
        // Swings between 0 and 1. As t goes from 0 to 1 the sine covers 9 radians, about 1.4
        // turns, and phase shifts where it starts.
        const double voice = 0.5 + 0.5 * std::sin(t * 9 + phase);
        // The last factor is an envelope, 0.4 at the left end and 1 in the middle. At t = 0.5 with
        // voice 1 and a random part of 0 the bar is 8 + 70 = 78 high; the 8 keeps quiet bars
        // visible.
        const double height = 8 + (70 * voice + 30 * random.generateDouble()) * (0.4 + 0.6 * std::sin(t * std::numbers::pi));
        const QColor bar = voice > 0.5 ? accent.lighter(150) : QColor(255, 255, 255, 200);
        painter.setPen(Qt::NoPen);
        painter.setBrush(bar);
        painter.drawRoundedRect(QRectF(i * step + 1.5, middle - height / 2, step - 3, height), 2, 2);
    }

    // A microphone in the corner.
    const QPointF mic(size.width() * 0.16, size.height() * 0.3);
    painter.setBrush(QColor(240, 240, 248));
    painter.drawRoundedRect(QRectF(mic.x() - 16, mic.y() - 34, 32, 56), 16, 16);
    QPen stand(QColor(240, 240, 248), 5, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(stand);
    painter.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. From 200
    // degrees over 140 the arc passes through the bottom, so it cups the microphone from below.
    painter.drawArc(QRectF(mic.x() - 26, mic.y() - 20, 52, 56), 200 * 16, 140 * 16);
    painter.drawLine(mic + QPointF(0, 36), mic + QPointF(0, 52));
    return image;
}

QByteArray jpeg(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(82);
    return writer.write(image) ? bytes : QByteArray();
}

} // namespace Thumbnails
