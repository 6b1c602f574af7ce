#pragma once

#include <QProxyStyle>

// A scroll bar in the window's own look: a slim rounded thumb on nothing, no
// arrows, brighter under the pointer and while dragged. Everything else is
// the base style's.
class SlimScrollStyle : public QProxyStyle {
    Q_OBJECT

public:
    static constexpr int extent = 12;
    static constexpr int thumbWidth = 6;
    static constexpr int minimumThumb = 36;

    SlimScrollStyle();

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};
