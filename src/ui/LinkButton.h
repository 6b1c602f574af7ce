#pragma once

#include <QAbstractButton>
#include <QColor>

// A text button styled as a link: its title alone, underlined, no frame.
class LinkButton : public QAbstractButton {
    Q_OBJECT

public:
    LinkButton(const QString& title, const QFont& font, const QColor& color, QWidget* parent = nullptr);

    QColor color() const { return m_color; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};
