#pragma once

#include <QAbstractButton>
#include <QColor>

// A plain button without a border whose label is a Mono: the header's check,
// phone-alerts and site buttons, the sheet's "Done". Takes no keyboard focus,
// so no focus ring is ever drawn.
class MonoButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double size = 10.5;

    MonoButton(const QString& label, const QColor& color, int leadingInset = 0, QWidget* parent = nullptr);

    QString label() const { return text(); }
    void setLabel(const QString& label);
    QColor color() const { return m_color; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    int m_inset;
};
