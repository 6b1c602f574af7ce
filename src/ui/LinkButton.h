#pragma once

#include "ui/PlainButton.h"

#include <QColor>

// A text button styled as a link: its title alone, underlined, no frame, with
// a little room around it for the keyboard focus ring. It acts, so it is a
// button to assistive technology.
class LinkButton : public PlainButton {
    Q_OBJECT

public:
    static constexpr int ringRoom = 4;

    LinkButton(const QString& title, const QFont& font, const QColor& color, QWidget* parent = nullptr);

    QColor color() const { return m_color; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};
