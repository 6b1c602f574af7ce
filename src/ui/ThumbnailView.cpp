/*
 * Paints a 16:9 picture area from one composed pixmap. paintEvent builds m_composed through
 * paintLayers when its pixel size differs from the widget's, and otherwise just copies it. A
 * change that leaves the size alone has to clear m_composed and call update, as the ready handler
 * and the corner radius setter do. The cover is asked for a picture on show and on resize and told
 * to drop it on hide, so the surface colour and the badge stand alone until ready fires.
 */
#include "ui/ThumbnailView.h"

#include "ui/Mono.h"
#include "ui/Pill.h"
#include "ui/Theme.h"

#include <QPainter>

#include <cmath>

ThumbnailView::ThumbnailView(QByteArray encoded, bool missing, QWidget* parent)
    : QWidget(parent)
    , m_cover(std::move(encoded))
    , m_missing(missing)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A new picture leaves the pixel size as it was, so without clearing the pixmap paintEvent
    // would go on copying the old layers.
    connect(&m_cover, &CoverImage::ready, this, [this] {
        m_composed = {};
        update();
    });
}

QString ThumbnailView::badgeText() const
{
    return m_missing ? QStringLiteral("Drive not connected") : QStringLiteral("Rec");
}

QColor ThumbnailView::dotColor() const
{
    return m_missing ? Theme::text3() : Theme::red();
}

QRectF ThumbnailView::badgeRect() const
{
    const double label = Mono::measure(badgeText(), labelSize).width();
    // Rounded up so that the label keeps its full width: a label 20.3 wide gives 8 + 6 + 6 + 20.3
    // + 8 = 48.3, and a badge 49 wide.
    const double width = badgePadding + dotSize + badgeSpacing + label + badgePadding;
    return {badgeInset, badgeInset, std::ceil(width), badgeHeight};
}

void ThumbnailView::setTopCornerRadius(double radius)
{
    m_topRadius = radius;
    m_composed = {};
    update();
}

QPainterPath ThumbnailView::clip() const
{
    const QRectF frame = rect();
    QPainterPath path;
    path.addRoundedRect(frame, m_topRadius, m_topRadius);
    if (m_topRadius > 0 && frame.height() > m_topRadius) {
        // Square off the bottom corners again: only the top ones follow the card.
        QPainterPath bottom;
        bottom.addRect(frame.adjusted(0, frame.height() / 2, 0, 0));
        path = path.united(bottom);
    }
    return path;
}

QSize ThumbnailView::sizeHint() const
{
    return {320, heightForWidth(320)};
}

QSize ThumbnailView::minimumSizeHint() const
{
    return {0, 0};
}

int ThumbnailView::heightForWidth(int width) const
{
    return int(std::lround(width * 9.0 / 16.0));
}

void ThumbnailView::askForPicture()
{
    // A hidden widget asks for nothing at a resize; showEvent asks again with the size it has by
    // then.
    if (!isVisible() || !m_cover.hasPicture())
        return;
    const double ratio = devicePixelRatioF();
    // Device pixels, rounded up as in paintEvent: 321 wide at a ratio of 1.5 asks for 482.
    m_cover.want(QSize(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio))));
}

void ThumbnailView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_composed = {};
    askForPicture();
}

void ThumbnailView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    askForPicture();
}

void ThumbnailView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_cover.drop();
    m_composed = {};
}

void ThumbnailView::paintEvent(QPaintEvent*)
{
    // The layers change only with the size and the picture, while a scrolled
    // page paints each card in every frame: composed once, then copied. Each
    // layer keeps its own opacity, so the copy looks as the layers drawn one
    // by one over the card.
    const double ratio = devicePixelRatioF();
    const QSize pixels(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
    // A cleared pixmap measures 0 by 0 and so fails this test for any widget with an area. A move
    // to a screen with another pixel ratio changes the size too.
    if (m_composed.size() != pixels) {
        m_composed = QPixmap(pixels);
        // Set before the painter opens, so that the layers are drawn in the widget's own
        // coordinates.
        m_composed.setDevicePixelRatio(ratio);
        m_composed.fill(Qt::transparent);
        QPainter layers(&m_composed);
        paintLayers(layers);
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_composed);
}

void ThumbnailView::paintLayers(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipPath(clip());
    painter.setOpacity(opacity());
    painter.fillRect(rect(), Theme::bg2());
    if (!m_cover.image().isNull())
        painter.drawImage(QRectF(rect()), m_cover.image());
    paintBadge(painter);
}

void ThumbnailView::paintBadge(QPainter& painter) const
{
    const QRectF badge = badgeRect();
    painter.save();
    // Multiplied, not replaced, so a missing drive's capsule comes out at 0.5 * 0.7 = 0.35. The
    // restore brings the dot and the label back to the widget's opacity.
    painter.setOpacity(painter.opacity() * 0.7);
    painter.fillPath(Pill::capsule(badge), Theme::bg0());
    painter.restore();

    // With the badge at 10, 10 and 20 high, the dot spans 18 to 24 across and 17 to 23 down, and
    // the label starts at 30.
    const QRectF dot(badge.left() + badgePadding, badge.center().y() - dotSize / 2, dotSize, dotSize);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dotColor());
    painter.drawEllipse(dot);

    const double labelLeft = dot.right() + badgeSpacing;
    Mono::draw(painter, QRectF(labelLeft, badge.top(), badge.right() - badgePadding - labelLeft, badge.height()),
               badgeText(), labelSize, Theme::text1());
}
