#pragma once

#include <QWidget>

class TextBlock;

// What a section shows when it has nothing: its message, verbatim, in a
// rounded box as wide as the section.
class EmptyState : public QWidget {
    Q_OBJECT

public:
    static constexpr int inset = 18;
    static constexpr double radius = 10;
    static constexpr double textSize = 13;

    explicit EmptyState(const QString& message, QWidget* parent = nullptr);

    QString message() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TextBlock* m_text;
};
