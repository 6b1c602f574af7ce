/*
 * Paints a section title with an optional note at the right edge. The text drawn is upper-cased,
 * while assistive technology gets the original spelling. Size hints and painting take their
 * metrics from the same title font, so the reserved height matches what is drawn.
 */
#include "ui/SectionHeading.h"

#include "ui/Accessibility.h"
#include "ui/Fonts.h"
#include "ui/Mono.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

SectionHeading::SectionHeading(const QString& title, std::optional<QString> note, QWidget* parent)
    : QWidget(parent)
    , m_title(shownTitle(title))
    , m_note(std::move(note))
{
    Accessibility::install();
    // The title as written, with the note after it: "Nights, Orvane · Kestrum".
    setAccessibleName(m_note ? title + QStringLiteral(", ") + *m_note : title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Clicks pass through to the widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString SectionHeading::shownTitle(const QString& title)
{
    return title.toUpper() + QLatin1Char('.');
}

// Measuring and painting both need this spacing; without it the hint would be too narrow.
QFont SectionHeading::titleFont() const
{
    QFont font = Fonts::display(titleSize);
    font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

QSize SectionHeading::sizeHint() const
{
    const QFontMetricsF title(titleFont());
    double width = title.horizontalAdvance(m_title);
    if (m_note)
        width += 16 + Mono::measure(*m_note, noteSize).width();
    // A title 200.3 wide with a note 60 wide needs 200.3 + 16 + 60 = 276.3, so 277.
    return {int(std::ceil(width)), topInset + int(std::ceil(title.height()))};
}

QSize SectionHeading::minimumSizeHint() const
{
    // Zero width lets a layout go narrower than the text, while the height stays fixed.
    return {0, sizeHint().height()};
}

void SectionHeading::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(QRectF(0, 0, width(), 1), Theme::line());

    const QFont font = titleFont();
    const QFontMetricsF metrics(font);
    const double baseline = topInset + metrics.ascent();
    painter.setFont(font);
    painter.setPen(Theme::text1());
    painter.drawText(QPointF(0, baseline), m_title);

    if (m_note) {
        // The note's baseline is the title's: its box starts one ascent above it.
        const double ascent = QFontMetricsF(Mono::font(noteSize)).ascent();
        const QSizeF size = Mono::measure(*m_note, noteSize);
        // Measured from the current width, so the note stays at the right edge on resize.
        const QRectF box(width() - size.width(), baseline - ascent, size.width(), size.height());
        Mono::draw(painter, box, *m_note, noteSize, Theme::text3(), Qt::AlignRight | Qt::AlignTop);
    }
}
