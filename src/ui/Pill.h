#pragma once

#include "ui/PlainButton.h"
#include <QColor>
#include <QPainterPath>

#include <optional>

// A capsule-shaped button: the title in the text face at 13, 18 of padding on
// each side, 34 high. Filled with `fill` (title in `ink`), or outlined with a
// hairline (title in the primary text colour). The whole capsule is the hit
// area. Connect to clicked() for its action. The keyboard focus ring follows
// the capsule.
class Pill : public PlainButton {
    Q_OBJECT

public:
    static constexpr int capsuleHeight = 34;
    static constexpr double padding = 18;
    static constexpr double titleSize = 13;

    Pill(const QString& title, std::optional<QColor> fill, QColor ink, bool full, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const { return text(); }
    const std::optional<QColor>& fill() const { return m_fill; }
    QColor ink() const { return m_ink; }
    bool full() const { return m_full; }
    // The title's colour as drawn: the ink on a fill, the primary text colour on an outline.
    QColor titleColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Title plus padding, in device-independent pixels.
    static double naturalWidth(const QString& title);
    // The capsule that fills a rectangle: semicircular ends of radius height / 2.
    static QPainterPath capsule(const QRectF& rect);
    // The outline's path: a 1-pixel stroke that lies inside the capsule's edge.
    static QPainterPath outline(const QRectF& rect);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QColor> m_fill;
    QColor m_ink;
    bool m_full;
};
