#pragma once

#include "catalogue/Project.h"
#include "ui/AdaptiveColumns.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

class Fenn;
class ProjectCard;
class QAbstractScrollArea;

// Projects in rows of adaptive columns, built lazily: a card exists only while
// its cell is in or near the visible part of the scroll area that holds the
// grid, so thousands of projects cost a screenful of cards. Cards are known by
// the project's id and kept while their project stays the same.
class ProjectGrid : public QWidget {
    Q_OBJECT

public:
    static constexpr int rowSpacing = 16;

    ProjectGrid(Fenn& fenn, AdaptiveColumns columns, QWidget* parent = nullptr);
    ~ProjectGrid() override;

    void setProjects(QList<Project> projects);
    const QList<Project>& projects() const { return m_projects; }
    const AdaptiveColumns& columns() const { return m_columns; }
    int columnCount() const { return m_columns.count(width()); }

    // The cards that exist now, in list order.
    QList<ProjectCard*> cards() const;
    // The card of a project in the list, when it exists now.
    ProjectCard* card(int index) const;
    // Where a project's cell is, at the current width.
    QRect cellRect(int index) const;
    // The position of the project whose card holds a widget; -1 for none.
    int indexOf(const QWidget* widget) const;
    // Scrolls a project's cell into view and gives its card, made if need be.
    ProjectCard* reveal(int index);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Rows {
        int width = -1;
        QList<int> top;
        QList<int> height;
        int total = 0;
    };
    // What a card's height depends on besides the width: its link row.
    enum class Shape { NoLinks, UnknownLinks, Links };

    const Rows& rows(int width) const;
    Shape shapeOf(const Project& project) const;
    int cardHeight(Shape shape, int columnWidth) const;
    void findScrollArea();
    // The part of the grid to fill with cards: the visible part and a screen on either side.
    QRect wantedPart() const;
    // Creates the cards that came near the view, moves them to their cells, drops the rest.
    void place();

    Fenn& m_fenn;
    AdaptiveColumns m_columns;
    QList<Project> m_projects;
    QList<QString> m_keys;                 // the id, made unique by its occurrence
    QHash<QString, ProjectCard*> m_cards;  // by key
    mutable Rows m_rows;
    mutable Rows m_otherRows;              // layouts ask for a second width now and then
    mutable QHash<quint64, int> m_heights; // (shape, column width) → card height
    mutable QHash<int, ProjectCard*> m_prototypes;
    QPointer<QAbstractScrollArea> m_scroll;
    // The scroll area's viewport, whose resizes are watched. Kept apart so the
    // filter never goes through the area: while the area is being destroyed it
    // still sends its viewport events, after its own part is gone.
    QPointer<QWidget> m_viewport;
};
