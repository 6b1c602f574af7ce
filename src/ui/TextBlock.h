#pragma once

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QWidget>

#include <array>
#include <optional>

class QTextLayout;

// Text in one face and colour that wraps at word boundaries up to a number of
// lines; the last line shown ends in an ellipsis when text is left over. With
// one line it is cut where the elide mode says (the end, or the middle to keep
// both ends of a name). Optionally on a plain rectangle with padding.
class TextBlock : public QWidget {
    Q_OBJECT

public:
    static constexpr int unlimited = 0;

    TextBlock(const QFont& font, const QColor& color, int maxLines = unlimited, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    void setElideMode(Qt::TextElideMode mode);
    void setBackground(std::optional<QColor> background, const QMargins& padding);
    int maxLines() const { return m_maxLines; }

    // How many lines the text takes at a width (padding included), at most maxLines.
    int lineCount(int width) const;
    // The lines as drawn at a width, the last one cut when text is left over.
    QStringList shownLines(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList layoutLines(double width) const;
    QStringList laidOut(double width) const;
    double lineHeight() const;
    void forgetLayout();

    QFont m_font;
    QColor m_color;
    int m_maxLines;
    QString m_text;
    Qt::TextElideMode m_elide = Qt::ElideRight;
    std::optional<QColor> m_background;
    QMargins m_padding;
    // Layouts ask again and again, mostly at two widths (the natural one and
    // the one they settle on): the last two answers and the natural width.
    struct Laid {
        double width = -1;
        QStringList lines;
    };
    mutable std::array<Laid, 2> m_laid;
    mutable qsizetype m_older = 0;
    mutable std::optional<int> m_naturalWidth;
};
