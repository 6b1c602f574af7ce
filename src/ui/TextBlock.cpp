/*
 * Wraps or cuts text to a width and paints the resulting lines. Size hints, line counts and
 * painting all go through a small cache of layouts keyed by the width inside the padding. Changing
 * the text or the elide mode must empty that cache, while colour and background leave it valid.
 */
#include "ui/TextBlock.h"

#include "ui/Accessibility.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

TextBlock::TextBlock(const QFont& font, const QColor& color, int maxLines, QWidget* parent)
    : QWidget(parent)
    , m_font(font)
    , m_color(color)
    , m_maxLines(maxLines)
{
    Accessibility::install();
    setFont(font);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Makes layouts ask heightForWidth, as narrower text needs more lines.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TextBlock::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // Has to come before updateGeometry, or a new size could be worked out from the old lines.
    forgetLayout();
    // Also announces the change to assistive technology.
    setAccessibleName(text);
    updateGeometry();
    update();
}

void TextBlock::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void TextBlock::setElideMode(Qt::TextElideMode mode)
{
    if (mode == m_elide)
        return;
    m_elide = mode;
    forgetLayout();
    // No updateGeometry here: the mode affects only single-line text, which stays one line high.
    update();
}

void TextBlock::setBackground(std::optional<QColor> background, const QMargins& padding)
{
    m_background = std::move(background);
    m_padding = padding;
    // The cached lines stay, because padding is taken off before the lookup and added after the
    // natural width.
    updateGeometry();
    update();
}

void TextBlock::forgetLayout()
{
    m_laid = {};
    m_naturalWidth.reset();
}

QStringList TextBlock::laidOut(double width) const
{
    for (const Laid& laid : m_laid)
        if (laid.width == width)
            return laid.lines;
    // A miss overwrites the slot filled longer ago; a hit doesn't change the order. After 300 and
    // 200, asking for 250 replaces 300, and the next new width replaces 200.
    Laid& slot = m_laid[std::size_t(m_older)];
    slot = {width, layoutLines(width)};
    m_older = 1 - m_older;
    return slot.lines;
}

double TextBlock::lineHeight() const
{
    return QFontMetricsF(m_font).height();
}

QStringList TextBlock::layoutLines(double width) const
{
    if (m_text.isEmpty())
        return {};
    const QFontMetricsF metrics(m_font);
    // The half pixel of slack keeps rounding from cutting text that just fits.
    if (m_maxLines == 1)
        return {metrics.elidedText(m_text, m_elide, width + 0.5)};

    QTextLayout layout(m_text, m_font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // With three lines allowed, this is reached once two are stored. Text that fits is kept
        // whole, without an ellipsis.
        if (m_maxLines != unlimited && lines.size() == m_maxLines - 1) {
            // The last line allowed takes the rest of the text, cut to fit.
            const QString rest = m_text.mid(line.textStart()).simplified();
            lines.append(metrics.elidedText(rest, Qt::ElideRight, width + 0.5));
            break;
        }
        // Trimming drops the space left at the wrap.
        lines.append(m_text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

QStringList TextBlock::shownLines(int width) const
{
    // Padding wider than the widget counts as no width rather than a negative one.
    return laidOut(std::max(0, width - m_padding.left() - m_padding.right()));
}

int TextBlock::lineCount(int width) const
{
    return int(shownLines(width).size());
}

QSize TextBlock::sizeHint() const
{
    // Its natural width is one line of the whole text; layouts narrow it and ask heightForWidth.
    if (!m_naturalWidth)
        m_naturalWidth = int(std::ceil(QFontMetricsF(m_font).horizontalAdvance(m_text)));
    const int width = *m_naturalWidth + m_padding.left() + m_padding.right();
    return {width, heightForWidth(width)};
}

QSize TextBlock::minimumSizeHint() const
{
    const int ellipsis = int(std::ceil(QFontMetricsF(m_font).horizontalAdvance(QChar(0x2026))));
    const int width = ellipsis + m_padding.left() + m_padding.right();
    // Room for an ellipsis and one line, the least that still shows something.
    return {width, int(std::ceil(lineHeight())) + m_padding.top() + m_padding.bottom()};
}

int TextBlock::heightForWidth(int width) const
{
    // Empty text has no lines but still takes the height of one, so filling it in later doesn't
    // shift the page.
    const qsizetype lines = std::max<qsizetype>(1, shownLines(width).size());
    // Rounded up after multiplying: three lines of 15.4 make 46.2, so 47, plus padding.
    return int(std::ceil(lines * lineHeight())) + m_padding.top() + m_padding.bottom();
}

void TextBlock::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (m_background)
        painter.fillRect(rect(), *m_background);
    const QRectF area = QRectF(rect()).marginsRemoved(m_padding.toMarginsF());
    painter.setFont(m_font);
    painter.setPen(m_color);
    const double height = lineHeight();
    double y = area.top();
    for (const QString& line : laidOut(area.width())) {
        painter.drawText(QRectF(area.left(), y, area.width(), height), Qt::AlignLeft | Qt::AlignVCenter, line);
        // Steps by the unrounded height, the same sum heightForWidth reserves.
        y += height;
    }
}
