#pragma once

#include <QColor>
#include <QWidget>

// A one-line title in the display face that shrinks, down to a floor, when its
// width is too narrow, and is then cut at the end.
class ShrinkingTitle : public QWidget {
    Q_OBJECT

public:
    ShrinkingTitle(const QString& text, double size, double letterSpacing, const QColor& color,
                   double minimumScale, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    // The size drawn at a width: the full size when the title fits, else
    // smaller, but never under the floor.
    double fittedSize(double width) const;
    // The text drawn at a width: whole, or cut with an ellipsis at the floor size.
    QString shownText(double width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont fontAt(double size) const;

    QString m_text;
    double m_size;
    double m_letterSpacing;
    QColor m_color;
    double m_minimumScale;
};
