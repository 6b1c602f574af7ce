#pragma once

#include <QWidget>

#include <optional>

// A section's heading: its title upper-cased with a full stop, large, and at
// the far end an optional note on the same baseline; a hairline along the top.
class SectionHeading : public QWidget {
    Q_OBJECT

public:
    static constexpr int topInset = 12;
    static constexpr double titleSize = 48;
    static constexpr double letterSpacing = 0.6;
    static constexpr double noteSize = 10.5;

    SectionHeading(const QString& title, std::optional<QString> note, QWidget* parent = nullptr);

    // "Apps" reads "APPS.".
    static QString shownTitle(const QString& title);
    QString title() const { return m_title; }
    const std::optional<QString>& note() const { return m_note; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont titleFont() const;

    QString m_title;
    std::optional<QString> m_note;
};
