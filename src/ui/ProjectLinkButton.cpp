/*
 * Draws and describes a link-style button whose size follows its name. A change of opacity only
 * repaints, while a new destination or tooltip rebuilds the accessible description through one
 * shared helper. Painting lays a cached capsule picture down first, then the accent dot and the
 * name, with the focus ring last.
 */
#include "ui/ProjectLinkButton.h"

#include "ui/FocusRing.h"
#include "ui/Fonts.h"
#include "ui/Pill.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPixmapCache>

#include <cmath>

ProjectLinkButton::ProjectLinkButton(const QString& varnID, const QString& name, const QColor& accent,
                                     QWidget* parent)
    : PlainButton(Kind::Link, parent)
    , m_varnID(varnID)
    , m_accent(accent)
{
    setText(name);
    setObjectName(varnID);
    setFont(Fonts::text(titleSize));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ProjectLinkButton::setOpacity(double opacity)
{
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    update();
}

void ProjectLinkButton::setDestination(const QUrl& destination)
{
    m_destination = destination;
    describe();
}

// Built from both tooltip and destination, so it has to run again whenever either changes: a
// tooltip "Open" gives "Open: <destination>", an empty one the destination alone.
void ProjectLinkButton::describe()
{
    const QString where = m_destination.toString();
    setAccessibleDescription(toolTip().isEmpty() ? where : toolTip() + QStringLiteral(": ") + where);
}

bool ProjectLinkButton::event(QEvent* event)
{
    // Qt sends this after the new tooltip is stored, so toolTip() already returns it.
    if (event->type() == QEvent::ToolTipChange)
        describe();
    return PlainButton::event(event);
}

QSize ProjectLinkButton::sizeHint() const
{
    const double title = QFontMetricsF(font()).horizontalAdvance(text());
    // Rounded up so the name isn't squeezed: a 40.2 wide name gives 10 + 6 + 6 + 40.2 + 10 = 72.2,
    // hence 73.
    return {int(std::ceil(padding + dotSize + spacing + title + padding)), int(capsuleHeight)};
}

QPixmap ProjectLinkButton::capsule(const QSize& size, double ratio)
{
    // Painted in every frame of a scrolled page, and the same for every button
    // of a size: an antialiased fill that size costs more than the copy.
    const QString key = QStringLiteral("vf-link-capsule-%1x%2@%3").arg(size.width()).arg(size.height()).arg(ratio);
    QPixmap picture;
    if (QPixmapCache::find(key, &picture))
        return picture;
    // Device pixels, rounded up: 73 x 24 at ratio 1.5 becomes 110 x 36. With the ratio set on the
    // pixmap, the painter below works in logical units.
    picture = QPixmap(QSize(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio))));
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Pill::capsule(QRectF(QPointF(0, 0), QSizeF(size))), Theme::bg3());
    painter.end();
    QPixmapCache::insert(key, picture);
    return picture;
}

void ProjectLinkButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Applies to capsule, dot and name alike; pressing at opacity 0.5 draws them at 0.35.
    painter.setOpacity(isDown() ? m_opacity * 0.7 : m_opacity);
    const QRectF frame = rect();
    painter.drawPixmap(0, 0, capsule(size(), devicePixelRatioF()));

    const QRectF dot(frame.left() + padding, frame.center().y() - dotSize / 2, dotSize, dotSize);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_accent);
    painter.drawEllipse(dot);

    const QRectF title(dot.right() + spacing, frame.top(), frame.right() - padding - dot.right() - spacing,
                       frame.height());
    painter.setFont(font());
    painter.setPen(Theme::text1());
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());

    if (FocusRing::shown(*this)) {
        // The ring keeps full strength even on a dimmed or pressed button.
        painter.setOpacity(1.0);
        FocusRing::draw(painter, frame, frame.height() / 2);
    }
}
