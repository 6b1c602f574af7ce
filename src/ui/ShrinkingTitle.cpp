/*
 * Fits one line of text into whatever width the widget is given. It first looks for a smaller font
 * size, and only cuts the text if the smallest permitted size is still too wide. Painting asks for
 * both size and text at the current width, so nothing is stored between resizes.
 */
#include "ui/ShrinkingTitle.h"

#include "ui/Accessibility.h"
#include "ui/Fonts.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

ShrinkingTitle::ShrinkingTitle(const QString& text, double size, double letterSpacing, const QColor& color,
                               double minimumScale, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_size(size)
    , m_letterSpacing(letterSpacing)
    , m_color(color)
    , m_minimumScale(minimumScale)
{
    Accessibility::install();
    setAccessibleName(m_text);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QFont ShrinkingTitle::fontAt(double size) const
{
    QFont font = Fonts::display(size);
    font.setLetterSpacing(QFont::AbsoluteSpacing, m_letterSpacing);
    return font;
}

double ShrinkingTitle::fittedSize(double width) const
{
    const auto advance = [this](double size) { return QFontMetricsF(fontAt(size)).horizontalAdvance(m_text); };
    const double natural = advance(m_size);
    // The second test covers empty text, which would otherwise lead to a division by zero below.
    if (natural <= width || natural <= 0)
        return m_size;
    const double floor = m_size * m_minimumScale;
    // With size 40, scale 0.5 and natural width 400, a width of 300 gives a floor of 20 and a
    // first guess of 30.
    double size = std::max(floor, m_size * width / natural);
    // The letter spacing doesn't shrink with the face, and glyphs round to
    // whole pixels: step down until the line really fits.
    while (size > floor && advance(size) > width)
        size = std::max(floor, size - 0.25);
    return size;
}

QString ShrinkingTitle::shownText(double width) const
{
    // The extra half pixel keeps rounding from cutting a title that just fits.
    return QFontMetricsF(fontAt(fittedSize(width))).elidedText(m_text, Qt::ElideRight, width + 0.5);
}

QSize ShrinkingTitle::sizeHint() const
{
    const QFontMetricsF metrics(fontAt(m_size));
    return {int(std::ceil(metrics.horizontalAdvance(m_text))), int(std::ceil(metrics.height()))};
}

QSize ShrinkingTitle::minimumSizeHint() const
{
    // The height is that of the full size, so shrinking the text doesn't move the widgets around
    // it.
    return {0, sizeHint().height()};
}

void ShrinkingTitle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double width = rect().width();
    painter.setFont(fontAt(fittedSize(width)));
    painter.setPen(m_color);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText(width));
}
