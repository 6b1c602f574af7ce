/*
 * Works out where a Tab step lands and moves the focus there. The order is the fixed stops
 * followed by the shown grids, and both lists are built afresh at each step, since controls come
 * and go. target finds the current widget in one of them and picks its neighbour, with enter and
 * beyondGrid handling the crossings; move then scrolls and sets the focus.
 */
#include "ui/FocusOrder.h"

#include "ui/AppCard.h"
#include "ui/HeaderBar.h"
#include "ui/ProjectCard.h"
#include "ui/ProjectGrid.h"

#include <QScrollArea>

FocusOrder::FocusOrder(HeaderBar& header, QList<AppCard*> apps, QList<ProjectGrid*> grids, QScrollArea& page)
    : m_header(header)
    , m_apps(std::move(apps))
    , m_grids(std::move(grids))
    , m_page(page)
{
}

QList<QWidget*> FocusOrder::fixedStops(const QWidget* current) const
{
    QList<QWidget*> stops = m_header.focusStops();
    for (const AppCard* card : m_apps)
        stops.append(card->focusStops());
    const QWidget* top = m_header.window();
    // Visibility is judged relative to the window, so a control counts even while the window
    // itself is not shown.
    stops.removeIf([top, current](const QWidget* stop) {
        return stop != current && (!stop->isVisibleTo(top) || !stop->isEnabled());
    });
    return stops;
}

QList<ProjectGrid*> FocusOrder::shownGrids() const
{
    QList<ProjectGrid*> shown;
    for (ProjectGrid* grid : m_grids) {
        // Dropping empty grids guarantees enter a project to go to.
        if (!grid->isHidden() && !grid->projects().isEmpty())
            shown.append(grid);
    }
    return shown;
}

QWidget* FocusOrder::enter(ProjectGrid* grid, bool first) const
{
    // Of five projects, a forward step enters at index 0 on its first stop, a backward one at
    // index 4 on its last. The card must have at least one stop.
    const ProjectCard* card = grid->reveal(first ? 0 : int(grid->projects().size()) - 1);
    if (!card)
        return nullptr;
    const QList<QWidget*> stops = card->focusStops();
    return first ? stops.first() : stops.last();
}

QWidget* FocusOrder::beyondGrid(const QList<ProjectGrid*>& grids, qsizetype index, bool next,
                                const QWidget* current) const
{
    // With two shown grids, forward from index 0 enters grid 1; forward from index 1 gives 2, out
    // of range, and wraps to the first fixed stop.
    const qsizetype other = next ? index + 1 : index - 1;
    if (other >= 0 && other < grids.size())
        return enter(grids[other], next);
    const QList<QWidget*> fixed = fixedStops(current);
    if (!fixed.isEmpty())
        return next ? fixed.first() : fixed.last();
    // Nothing outside the grids: round to the other end of them.
    return grids.isEmpty() ? nullptr : enter(next ? grids.first() : grids.last(), next);
}

QWidget* FocusOrder::target(QWidget* current, bool next) const
{
    const QList<QWidget*> fixed = fixedStops(current);
    const QList<ProjectGrid*> grids = shownGrids();

    const qsizetype at = fixed.indexOf(current);
    if (at >= 0) {
        // Forward from the last of eight fixed stops, step is 8, so the first grid is entered;
        // backward from stop 0 it is -1, which leads to the end of the last grid.
        const qsizetype step = next ? at + 1 : at - 1;
        if (step >= 0 && step < fixed.size())
            return fixed[step];
        if (!grids.isEmpty())
            return enter(next ? grids.first() : grids.last(), next);
        return next ? fixed.first() : fixed.last();
    }

    for (qsizetype g = 0; g < grids.size(); ++g) {
        ProjectGrid* grid = grids[g];
        const int project = grid->indexOf(current);
        if (project < 0)
            continue;
        const QList<QWidget*> stops = grid->card(project)->focusStops();
        // A widget the grid places in a project but that is not among the card's stops gives -1
        // and is treated as the first stop.
        const qsizetype slot = std::max<qsizetype>(0, stops.indexOf(current));
        const qsizetype step = next ? slot + 1 : slot - 1;
        if (step >= 0 && step < stops.size())
            return stops[step];
        const int neighbour = next ? project + 1 : project - 1;
        if (neighbour >= 0 && neighbour < grid->projects().size()) {
            const ProjectCard* card = grid->reveal(neighbour);
            if (!card)
                return nullptr;
            const QList<QWidget*> around = card->focusStops();
            return next ? around.first() : around.last();
        }
        return beyondGrid(grids, g, next, current);
    }

    // From outside the order (nothing focused yet): its first or last stop.
    if (!fixed.isEmpty())
        return next ? fixed.first() : fixed.last();
    return grids.isEmpty() ? nullptr : enter(next ? grids.first() : grids.last(), next);
}

bool FocusOrder::move(QWidget* current, bool next)
{
    QWidget* to = target(current, next);
    if (!to)
        return false;
    // Project cards scroll themselves into view as they are revealed; the rest of the page does it here.
    if (m_page.widget() && m_page.widget()->isAncestorOf(to))
        m_page.ensureWidgetVisible(to, 0, 16);
    // Set before the focus moves, so that FocusRing::shown already holds when the newly focused
    // control paints.
    to->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}
