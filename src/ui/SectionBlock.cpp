/*
 * Stacks a heading it creates over content handed in by the caller, and carries the title as its
 * accessible name.
 */
#include "ui/SectionBlock.h"

#include "ui/Accessibility.h"
#include "ui/SectionHeading.h"

#include <QVBoxLayout>

SectionBlock::SectionBlock(const QString& title, std::optional<QString> note, QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_heading(new SectionHeading(title, std::move(note), this))
    , m_content(content)
{
    Accessibility::install();
    setAccessibleName(title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    column->addWidget(m_heading);
    // The layout makes the content a child of this block, which then deletes it.
    column->addWidget(m_content);
}
