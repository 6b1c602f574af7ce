#pragma once

#include <QAbstractButton>
#include <QColor>

// One way to open a project: a small capsule with the app's coloured dot and
// its name. Drawn at reduced strength when it can't be used.
class ProjectLinkButton : public QAbstractButton {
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

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_varnID;
    QColor m_accent;
    double m_opacity = 1.0;
};
