#pragma once

#include <QWidget>

#include <optional>

class SectionHeading;

// A section of the page: the heading, then its content, 14 apart.
class SectionBlock : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 14;

    SectionBlock(const QString& title, std::optional<QString> note, QWidget* content, QWidget* parent = nullptr);

    const SectionHeading& heading() const { return *m_heading; }
    QWidget* content() const { return m_content; }

private:
    SectionHeading* m_heading;
    QWidget* m_content;
};
