#pragma once

#include <QImage>
#include <QWidget>

// A QR code drawn sharp: stretched to its side without smoothing, on a white
// margin that keeps it readable on a dark background.
class QrCodeView : public QWidget {
    Q_OBJECT

public:
    static constexpr int side = 150;
    static constexpr int margin = 8;

    explicit QrCodeView(QImage code, QWidget* parent = nullptr);

    const QImage& code() const { return m_code; }

    QSize sizeHint() const override { return {side + 2 * margin, side + 2 * margin}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_code;
};
