#pragma once

#include <QWidget>

#include <optional>

// The window's own close, minimise and zoom buttons, for a window without a
// title bar: three small circles, lit in their colours while the pointer is
// over the group. A button acts when pressed and released on it.
class WindowControls : public QWidget {
    Q_OBJECT

public:
    enum class Button { Close, Minimise, Zoom };
    Q_ENUM(Button)

    static constexpr double diameter = 12;
    static constexpr double spacing = 8;

    explicit WindowControls(QWidget* parent = nullptr);

    // A button's circle, in this widget's coordinates.
    static QRectF circle(Button button);
    std::optional<Button> buttonAt(const QPointF& point) const;
    bool lit() const { return m_hover; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void clicked(WindowControls::Button button);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_hover = false;
    std::optional<Button> m_pressed;
};
