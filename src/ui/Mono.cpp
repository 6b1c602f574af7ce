/*
 * Holds a string as written but measures and draws it in upper case. The widget and the static
 * functions share shown() and font(), so a size from measure() matches what draw() paints. The
 * setters do nothing when the value is unchanged, and only a new text asks the layout for room
 * again.
 */
#include "ui/Mono.h"

#include "ui/Accessibility.h"
#include "ui/Fonts.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

Mono::Mono(const QString& s, double size, QColor color, QWidget* parent)
    : QWidget(parent)
    , m_s(s)
    , m_size(size)
    , m_color(color.isValid() ? color : Theme::text3())
{
    Accessibility::install();
    setAccessibleName(m_s);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Clicks and drags go to the widget beneath, so a label does not block what it lies on.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Mono::setText(const QString& s)
{
    if (s == m_s)
        return;
    m_s = s;
    // Read out as written, not upper-cased; a change is announced.
    setAccessibleName(s);
    updateGeometry();
    update();
}

void Mono::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QSize Mono::sizeHint() const
{
    const QSizeF natural = measure(m_s, m_size);
    return {int(std::ceil(natural.width())), int(std::ceil(natural.height()))};
}

QSize Mono::minimumSizeHint() const
{
    // Shrinks down to an ellipsis rather than pushing its row wider.
    return {int(std::ceil(QFontMetricsF(font(m_size)).horizontalAdvance(QChar(0x2026)))), sizeHint().height()};
}

QString Mono::shown(const QString& s)
{
    return s.toUpper();
}

QFont Mono::font(double size)
{
    QFont face = Fonts::mono(size);
    // Scales with the size: at 10.5 the extra gap is 0.945 pixels per letter.
    face.setLetterSpacing(QFont::AbsoluteSpacing, size * 0.09);
    return face;
}

QSizeF Mono::measure(const QString& s, double size)
{
    const QFontMetricsF metrics(font(size));
    // Measured after upper-casing, which can lengthen the text: "ß" becomes "SS".
    return {metrics.horizontalAdvance(shown(s)), metrics.height()};
}

void Mono::draw(QPainter& painter, const QRectF& rect, const QString& s, double size, const QColor& color,
                Qt::Alignment alignment)
{
    const QFont face = font(size);
    const QFontMetricsF metrics(face);
    // Half a pixel of slack lets a text 80.3 wide stay whole in a rectangle 80 wide, rather than
    // lose letters to rounding.
    const QString text = metrics.elidedText(shown(s), Qt::ElideRight, rect.width() + 0.5);
    painter.save();
    painter.setFont(face);
    painter.setPen(color);
    painter.drawText(rect, int(alignment) | Qt::TextSingleLine, text);
    painter.restore();
}

void Mono::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    draw(painter, rect(), m_s, m_size, m_color);
}
