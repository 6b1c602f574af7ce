#include "ui/Pill.h"

#include "ui/FocusRing.h"
#include "ui/Fonts.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

Pill::Pill(const QString& title, std::optional<QColor> fill, QColor ink, bool full, QWidget* parent)
    : PlainButton(Kind::Button, parent)
    , m_fill(std::move(fill))
    , m_ink(std::move(ink))
    , m_full(full)
{
    setText(title);
    setFont(Fonts::text(titleSize));
    // A full pill takes all the width its container offers; otherwise it keeps its natural width.
    setSizePolicy(full ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (full)
        setMaximumWidth(QWIDGETSIZE_MAX);
}

void Pill::setTitle(const QString& title)
{
    if (title == text())
        return;
    setText(title);
    updateGeometry();
}

QColor Pill::titleColor() const
{
    return m_fill ? m_ink : Theme::text1();
}

QSize Pill::sizeHint() const
{
    return {int(std::ceil(naturalWidth(text()))), capsuleHeight};
}

QSize Pill::minimumSizeHint() const
{
    // A full pill may be squeezed (its title then ends in an ellipsis); a plain one may not.
    return m_full ? QSize(capsuleHeight, capsuleHeight) : sizeHint();
}

double Pill::naturalWidth(const QString& title)
{
    return QFontMetricsF(Fonts::text(titleSize)).horizontalAdvance(title) + 2 * padding;
}

QPainterPath Pill::capsule(const QRectF& rect)
{
    const double radius = std::min(rect.width(), rect.height()) / 2;
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QPainterPath Pill::outline(const QRectF& rect)
{
    return capsule(rect.adjusted(0.5, 0.5, -0.5, -0.5));
}

void Pill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The plain button style's only feedback: a lighter look while held down.
    if (isDown())
        painter.setOpacity(0.7);

    const QRectF frame = rect();
    if (m_fill) {
        painter.fillPath(capsule(frame), *m_fill);
    } else {
        painter.setPen(QPen(Theme::line(), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline(frame));
    }

    const QRectF label = frame.adjusted(padding, 0, -padding, 0);
    const QFontMetricsF metrics(font());
    painter.setFont(font());
    painter.setPen(titleColor());
    painter.drawText(label, Qt::AlignCenter | Qt::TextSingleLine,
                     metrics.elidedText(text(), Qt::ElideRight, label.width() + 0.5));

    if (FocusRing::shown(*this))
        FocusRing::draw(painter, frame, frame.height() / 2);
}
