#pragma once

#include "ui/PlainButton.h"

#include <QColor>

// A plain button without a border whose label is a Mono: the header's check,
// phone-alerts and site buttons, the sheet's "Done". A little room on either
// side of the label holds the keyboard focus ring.
class MonoButton : public PlainButton {
    Q_OBJECT

public:
    static constexpr double size = 10.5;
    static constexpr int ringRoom = 6;

    MonoButton(const QString& label, const QColor& color, int leadingInset = 0, QWidget* parent = nullptr,
               Kind kind = Kind::Button);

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
