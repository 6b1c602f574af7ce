#pragma once

#include <QWidget>

class QGridLayout;

// The gallery's page: rows of captioned cells on the window's background.
class Sheet : public QWidget {
    Q_OBJECT

public:
    explicit Sheet(int columns, QWidget* parent = nullptr);

    // Starts a new row of cells under a heading.
    void section(const QString& title);
    // A cell: the caption above the widget, which gets the given width.
    void add(const QString& caption, QWidget* widget, int width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QGridLayout* m_grid;
    int m_columns;
    int m_row = 0;
    int m_column = 0;
};
