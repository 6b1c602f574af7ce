#pragma once

#include "ui/PlainButton.h"

#include <QColor>
#include <QPixmap>
#include <QUrl>

// One way to open a project: a small capsule with the app's coloured dot and
// its name. Drawn at reduced strength when it can't be used. To assistive
// technology a link, described by its tooltip and its destination.
class ProjectLinkButton : public PlainButton {
    Q_OBJECT

public:
    static constexpr double capsuleHeight = 24;
    static constexpr double padding = 10;
    static constexpr double dotSize = 6;
    static constexpr double spacing = 6;
    static constexpr double titleSize = 11;

    ProjectLinkButton(const QString& varnID, const QString& name, const QColor& accent, QWidget* parent = nullptr);

    QString varnID() const { return m_varnID; }
    QColor accent() const { return m_accent; }
    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);
    QUrl destination() const { return m_destination; }
    void setDestination(const QUrl& destination);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The capsule behind the label, from a cache shared by every button of its size.
    static QPixmap capsule(const QSize& size, double ratio);
    QString m_varnID;
    QColor m_accent;
    double m_opacity = 1.0;
    QUrl m_destination;

    void describe();
};
