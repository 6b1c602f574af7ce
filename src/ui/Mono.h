#pragma once

#include <QColor>
#include <QWidget>

class QPainter;

// A short upper-case label in the mono face, letter-spaced, on one line. The
// drawing is static as well, so painted widgets (badges) draw the same label.
class Mono : public QWidget {
    Q_OBJECT

public:
    static constexpr double defaultSize = 10.5;

    explicit Mono(const QString& s, double size = defaultSize, QColor color = {}, QWidget* parent = nullptr);

    QString text() const { return m_s; }
    void setText(const QString& s);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    double textSize() const { return m_size; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The text as shown: upper case by Unicode's default mapping, whatever the locale.
    static QString shown(const QString& s);
    // The face at a size, with its extra letter spacing of 0.09 × size.
    static QFont font(double size);
    // The label's natural size: one line, every letter, in device-independent pixels.
    static QSizeF measure(const QString& s, double size);
    // Draws the label in the rectangle, cut with an ellipsis at the end when it doesn't fit.
    static void draw(QPainter& painter, const QRectF& rect, const QString& s, double size, const QColor& color,
                     Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_s;
    double m_size;
    QColor m_color;
};
