#pragma once

#include <QAbstractButton>

// What every borderless button of the window shares: it takes the keyboard
// focus by Tab and by click (a click shows no focus ring: Qt marks only
// keyboard moves), Return and Enter press it as Space does, and it
// tells assistive technology whether it is a button or a link (a link's
// destination is its accessible description).
class PlainButton : public QAbstractButton {
    Q_OBJECT

public:
    enum class Kind { Button, Link };

    explicit PlainButton(Kind kind = Kind::Button, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    Kind m_kind;
};
