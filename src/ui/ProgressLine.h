#pragma once

#include <QColor>
#include <QWidget>

// A determinate progress bar: a rounded track filled from the left in a tint.
class ProgressLine : public QWidget {
    Q_OBJECT

public:
    static constexpr int thickness = 6;

    explicit ProgressLine(const QColor& tint, QWidget* parent = nullptr);

    double fraction() const { return m_fraction; }
    // Clamped to 0…1.
    void setFraction(double fraction);
    QColor tint() const { return m_tint; }

    // The filled part of the track for a fraction.
    static QRectF filled(const QRectF& track, double fraction);

    QSize sizeHint() const override { return {120, thickness}; }
    QSize minimumSizeHint() const override { return {thickness, thickness}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_tint;
    double m_fraction = 0;
};
