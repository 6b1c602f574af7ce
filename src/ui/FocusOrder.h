#pragma once

#include <QList>

class AppCard;
class HeaderBar;
class ProjectGrid;
class QScrollArea;
class QWidget;

// The window's Tab order, in reading order: the header's controls, each app
// card's actions, then every project of the nights and the podcasts (the
// card, then its links). Project cards are made only near the view, so the
// order is kept by position in the project lists, not by Qt's focus chain
// (which would put a card made later at its end); stepping onto a project
// scrolls its card into view first. The order wraps around at both ends.
class FocusOrder {
public:
    FocusOrder(HeaderBar& header, QList<AppCard*> apps, QList<ProjectGrid*> grids, QScrollArea& page);

    // Moves the focus from `current` to the next or previous control; false when there is none.
    bool move(QWidget* current, bool next);

private:
    // The header's and app cards' controls that can take the focus now; the
    // current one too while it is being hidden (a pill that gives way to a
    // job), so the focus moves on from its place rather than from the top.
    QList<QWidget*> fixedStops(const QWidget* current) const;
    QList<ProjectGrid*> shownGrids() const;
    // The first or last stop of a grid's first or last project.
    QWidget* enter(ProjectGrid* grid, bool first) const;
    // The stop after (or before) everything in grid `index` of the shown ones: the next grid or the fixed part.
    QWidget* beyondGrid(const QList<ProjectGrid*>& grids, qsizetype index, bool next, const QWidget* current) const;
    QWidget* target(QWidget* current, bool next) const;

    HeaderBar& m_header;
    QList<AppCard*> m_apps;
    QList<ProjectGrid*> m_grids;
    QScrollArea& m_page;
};
