/*
 * Shows download progress as a bar filled from the left. setFraction() stores the clamped value,
 * asks for a repaint and reports the change to assistive technology; paintEvent() draws the track
 * and its tinted part from that stored value.
 */
#include "ui/ProgressLine.h"

#include "ui/Accessibility.h"
#include "ui/Pill.h"
#include "ui/Theme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

ProgressLine::ProgressLine(const QColor& tint, QWidget* parent)
    : QWidget(parent)
    , m_tint(tint)
{
    Accessibility::install();
    setAccessibleName(QStringLiteral("Download"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ProgressLine::setFraction(double fraction)
{
    fraction = std::clamp(fraction, 0.0, 1.0);
    if (fraction == m_fraction)
        return;
    m_fraction = fraction;
    update();
    if (QAccessible::isActive()) {
        // Sent as a whole percentage: 0.426 goes out as 43.
        QAccessibleValueChangeEvent event(this, int(std::lround(fraction * 100)));
        QAccessible::updateAccessibility(&event);
    }
}

QRectF ProgressLine::filled(const QRectF& track, double fraction)
{
    return {track.left(), track.top(), track.width() * std::clamp(fraction, 0.0, 1.0), track.height()};
}

void ProgressLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0, (height() - thickness) / 2.0, width(), thickness);
    const QPainterPath capsule = Pill::capsule(track);
    painter.fillPath(capsule, Theme::bg3());
    // Without the clip a short fill would have square corners: at 0.1 of a 120-pixel track, a
    // plain 12-pixel rectangle.
    painter.setClipPath(capsule);
    painter.fillRect(filled(track, m_fraction), m_tint);
}
