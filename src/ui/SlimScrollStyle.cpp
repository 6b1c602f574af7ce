/*
 * Replaces the geometry and painting of scroll bars and passes other controls to the Fusion style.
 * One function computes the thumb and the track on either side of it, and painting asks that same
 * function for the thumb, so what is drawn follows the geometry the style reports. The metrics
 * reserve the bar's width and the smallest thumb length.
 */
#include "ui/SlimScrollStyle.h"

#include "ui/Theme.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionSlider>

#include <algorithm>

// The proxy takes ownership of the base style.
SlimScrollStyle::SlimScrollStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

int SlimScrollStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
        return extent;
    case PM_ScrollBarSliderMin:
        return minimumThumb;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QRect SlimScrollStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                      const QWidget* widget) const
{
    // The cast gives null for an option of another type, which then goes to the base style.
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, sub, widget);

    // The whole bar is the track; there are no arrows.
    const QRect track = bar->rect;
    const bool vertical = bar->orientation == Qt::Vertical;
    const int length = vertical ? track.height() : track.width();
    // Widened to 64 bits, since the difference of two ints, and the product below, can exceed an
    // int.
    const qint64 range = qint64(bar->maximum) - bar->minimum;
    // With nothing to scroll the thumb fills the track. Otherwise it takes the page's share: a 400
    // long track, page 400 and range 1200 give 400 * 400 / 1600 = 100.
    int thumb = length;
    if (range > 0)
        thumb = int(qint64(length) * bar->pageStep / (range + bar->pageStep));
    // A long document can't make the thumb shorter than 36. On a track of only 20 the lower bound
    // drops to 20, because clamp needs its lower bound no greater than its upper.
    thumb = std::clamp(thumb, std::min(minimumThumb, length), length);
    // The thumb's start can travel over length - thumb: for the 100 long thumb, position 600 of
    // 1200 gives 150 of 300. sliderPosition follows a drag even when the value isn't updated until
    // release.
    const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - thumb,
                                              bar->upsideDown);
    auto along = [&](int from, int size) {
        return vertical ? QRect(track.left(), track.top() + from, track.width(), size)
                        : QRect(track.left() + from, track.top(), size, track.height());
    };
    switch (sub) {
    case SC_ScrollBarGroove:
        return track;
    case SC_ScrollBarSlider:
        return along(start, thumb);
    case SC_ScrollBarSubPage:
        return along(0, start);
    case SC_ScrollBarAddPage:
        // The three parts fill the track without gap or overlap: 150 + 100 + 150 = 400.
        return along(start + thumb, length - start - thumb);
    default:
        return {}; // the arrows and the first/last buttons
    }
}

void SlimScrollStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                         const QWidget* widget) const
{
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // Nothing to scroll, so the bar stays blank though it keeps its room.
    if (bar->maximum <= bar->minimum)
        return;
    const QRect slider = subControlRect(control, option, SC_ScrollBarSlider, widget);
    const bool vertical = bar->orientation == Qt::Vertical;
    // Only the drawing is slimmer: 6 across and 2 shorter at each end, so a 36 long slider shows a
    // thumb of 32.
    const QRectF thumb = vertical ? QRectF(slider.center().x() - thumbWidth / 2.0 + 0.5, slider.top() + 2, thumbWidth,
                                           slider.height() - 4)
                                  : QRectF(slider.left() + 2, slider.center().y() - thumbWidth / 2.0 + 0.5,
                                           slider.width() - 4, thumbWidth);
    const bool active = (bar->state & (State_MouseOver | State_Sunken)) != 0;
    // The painter belongs to the caller, so its pen, brush and hints are put back afterwards.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(active ? Theme::text3() : Theme::bg3());
    painter->drawRoundedRect(thumb, thumbWidth / 2.0, thumbWidth / 2.0);
    painter->restore();
}

int SlimScrollStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                               QStyleHintReturn* returnData) const
{
    // A click on the track jumps there, as a thumb this slim asks for.
    if (hint == SH_ScrollBar_LeftClickAbsolutePosition)
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
