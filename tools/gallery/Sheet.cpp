/*
 * Lays captioned widgets out in a grid, filling each row from left to right. The next free cell is
 * kept in m_row and m_column, which section and add both move on, so the order of calls is the
 * order on the page.
 */
#include "Sheet.h"

#include "ui/Fonts.h"
#include "ui/Mono.h"
#include "ui/ShrinkingTitle.h"
#include "ui/Theme.h"

#include <QGridLayout>
#include <QPainter>
#include <QVBoxLayout>

Sheet::Sheet(int columns, QWidget* parent)
    : QWidget(parent)
    , m_grid(new QGridLayout(this))
    , m_columns(columns)
{
    m_grid->setContentsMargins(26, 20, 26, 28);
    m_grid->setHorizontalSpacing(16);
    m_grid->setVerticalSpacing(16);
    m_grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
}

void Sheet::section(const QString& title)
{
    // Only a partly filled row has to be closed: after a full one, add has already moved to the
    // next row, and another step would skip a row.
    if (m_column > 0)
        ++m_row;
    m_column = 0;
    auto* heading = new ShrinkingTitle(title.toUpper() + QLatin1Char('.'), 48, 0.6, Theme::text1(), 0.7, this);
    m_grid->addWidget(heading, m_row++, 0, 1, m_columns);
}

void Sheet::add(const QString& caption, QWidget* widget, int width)
{
    auto* cell = new QWidget(this);
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(new Mono(caption, Mono::defaultSize, Theme::text2(), cell));
    // The cell becomes the widget's parent and so its owner; callers pass a new widget and don't
    // delete it.
    widget->setParent(cell);
    widget->setFixedWidth(width);
    column->addWidget(widget, 0, Qt::AlignTop | Qt::AlignLeft);
    column->addStretch(1);
    m_grid->addWidget(cell, m_row, m_column, Qt::AlignTop | Qt::AlignLeft);
    if (++m_column == m_columns) {
        m_column = 0;
        ++m_row;
    }
}

void Sheet::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Theme::bg0());
}
