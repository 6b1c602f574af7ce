#pragma once

#include "ui/CoverImage.h"

#include <QPainterPath>
#include <QPixmap>
#include <QWidget>

// A project's 16:9 picture area: the surface colour, the picture covering it,
// and the status badge in the top left corner ("Rec", or "Drive not connected"
// with a grey dot). Everything dims to half strength for a missing drive.
class ThumbnailView : public QWidget {
    Q_OBJECT

public:
    static constexpr double badgeInset = 10;
    static constexpr double badgeHeight = 20;
    static constexpr double badgePadding = 8;
    static constexpr double dotSize = 6;
    static constexpr double badgeSpacing = 6;
    static constexpr double labelSize = 9.5;

    ThumbnailView(QByteArray encoded, bool missing, QWidget* parent = nullptr);

    bool missing() const { return m_missing; }
    double opacity() const { return m_missing ? 0.5 : 1.0; }
    QString badgeText() const;
    QColor dotColor() const;
    const CoverImage& cover() const { return m_cover; }
    // Rounds the top corners, for a picture at the top of a rounded card.
    void setTopCornerRadius(double radius);

    // The badge's capsule, 10 in from the top and left edges.
    QRectF badgeRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void askForPicture();
    void paintLayers(QPainter& painter) const;
    void paintBadge(QPainter& painter) const;

    QPainterPath clip() const;

    CoverImage m_cover;
    bool m_missing;
    double m_topRadius = 0;
    QPixmap m_composed; // the layers as last painted; null when they must be painted again
};
