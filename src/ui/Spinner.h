/*
 * Declares a fixed-size widget whose timer advances an angle and whose painting reads it.
 */
#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

// A small indeterminate progress spinner: an arc that turns while shown.
class Spinner : public QWidget {
    Q_OBJECT

public:
    static constexpr int diameter = 16;

    explicit Spinner(const QColor& color, QWidget* parent = nullptr);

    bool spinning() const { return m_timer.isActive(); }

    QSize sizeHint() const override { return {diameter, diameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor m_color;
    QTimer m_timer;
    // In degrees, from 0 to 330 in steps of 30; hiding keeps it, so the next show resumes there.
    int m_angle = 0;
};
