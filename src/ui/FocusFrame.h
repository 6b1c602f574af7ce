#pragma once

#include <QWidget>

// The keyboard focus ring of a focusable card: an overlay over the card's
// children, which would otherwise cover a ring painted by the card itself.
// Follows its parent's size and focus; lets every click through.
class FocusFrame : public QWidget {
    Q_OBJECT

public:
    FocusFrame(double radius, QWidget* card);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    double m_radius;
};
