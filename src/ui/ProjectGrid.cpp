/*
 * Lays projects out in rows and keeps card widgets just for the rows near the view. setProjects()
 * stores the list, makes a key for each entry and drops the cached rows; rows() then works out row
 * positions for a width from heights that cardHeight() measures once per shape and column width.
 * Scrolling, resizing, moving and showing lead to place(), which reuses, creates or drops the
 * cards in m_cards. m_projects and m_keys share one index, so they must change together.
 */
#include "ui/ProjectGrid.h"

#include "catalogue/Fenn.h"
#include "ui/ProjectCard.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

ProjectGrid::ProjectGrid(Fenn& fenn, AdaptiveColumns columns, QWidget* parent)
    : QWidget(parent)
    , m_fenn(fenn)
    , m_columns(columns)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

ProjectGrid::~ProjectGrid() = default;

void ProjectGrid::setProjects(QList<Project> projects)
{
    // A reload that found nothing new hands over the very list shown (a
    // quick comparison then): its cards and rows stand, and the page isn't
    // laid out again.
    if (projects == m_projects)
        return;
    m_projects = std::move(projects);
    m_keys.clear();
    m_keys.reserve(m_projects.size());
    QHash<QString, int> seen;
    for (const Project& project : std::as_const(m_projects)) {
        // Ids may repeat: a, a, b give the keys a, a#1, b, so two entries with one id don't share
        // a card.
        const int occurrence = seen[project.id]++;
        m_keys.append(occurrence == 0 ? project.id : project.id + QLatin1Char('#') + QString::number(occurrence));
    }
    // An empty Rows has width -1, so the next real width is worked out afresh. m_heights can stay:
    // it depends on shape and column width, not on the list.
    m_rows = {};
    m_otherRows = {};
    updateGeometry();
    // A scroll area sizes its page from the page's minimum size, which a
    // height that follows the width is not part of: it must look again.
    findScrollArea();
    if (m_scroll)
        QCoreApplication::postEvent(m_scroll, new QEvent(QEvent::LayoutRequest));
    place();
}

QList<ProjectCard*> ProjectGrid::cards() const
{
    // Goes through m_keys because the hash has no useful order; entries without a card are
    // skipped.
    QList<ProjectCard*> list;
    for (qsizetype i = 0; i < m_keys.size(); ++i) {
        if (ProjectCard* found = m_cards.value(m_keys[i]))
            list.append(found);
    }
    return list;
}

ProjectCard* ProjectGrid::card(int index) const
{
    if (index < 0 || index >= m_keys.size())
        return nullptr;
    return m_cards.value(m_keys[index]);
}

int ProjectGrid::indexOf(const QWidget* widget) const
{
    // A widget inside a card, such as a link button, counts as that card. Prototypes aren't in
    // m_cards, so they are never found.
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it) {
        if (widget && (it.value() == widget || it.value()->isAncestorOf(widget)))
            return int(m_keys.indexOf(it.key()));
    }
    return -1;
}

ProjectCard* ProjectGrid::reveal(int index)
{
    if (index < 0 || index >= m_projects.size())
        return nullptr;
    findScrollArea();
    if (m_viewport && m_viewport->isAncestorOf(this)) {
        const QRect cell = cellRect(index);
        // In a viewport 600 high, a cell 200 high at 500 has its bottom at 699, past 584: the bar
        // moves by min(115, 484) = 115 and the bottom lands on 584. A cell 700 high at 100 moves
        // by min(215, 84) = 84, so its top stops at 16.
        const QRect shown(mapTo(m_viewport, cell.topLeft()), cell.size());
        QScrollBar* bar = m_scroll->verticalScrollBar();
        // A row's spacing of room above or below, the top first when the card is taller than the view.
        if (shown.top() < rowSpacing)
            bar->setValue(bar->value() + shown.top() - rowSpacing);
        else if (shown.bottom() > m_viewport->height() - rowSpacing)
            bar->setValue(bar->value()
                          + std::min(shown.bottom() - m_viewport->height() + rowSpacing, shown.top() - rowSpacing));
    }
    // The bar may not have moved, and then no scroll signal has made the card.
    place();
    return card(index);
}

ProjectGrid::Shape ProjectGrid::shapeOf(const Project& project) const
{
    // Must match how ProjectCard builds its link row: with links that are all unknown to the
    // catalogue it still adds the row, but no buttons, which is a height of its own.
    if (project.links.isEmpty())
        return Shape::NoLinks;
    const QList<Varn>& catalogue = m_fenn.catalogue();
    for (const ProjectLink& link : project.links) {
        if (Varn::named(catalogue, link.varn))
            return Shape::Links;
    }
    return Shape::UnknownLinks;
}

int ProjectGrid::cardHeight(Shape shape, int columnWidth) const
{
    // The shape sits above the low 32 bits and the width within them, so no two pairs share a key.
    const quint64 key = (quint64(shape) << 32) | quint32(columnWidth);
    const auto cached = m_heights.constFind(key);
    if (cached != m_heights.cend())
        return *cached;
    // A card that is never shown measures every card of its shape: cards of
    // one shape differ only in texts that stay on one line.
    ProjectCard*& prototype = m_prototypes[int(shape)];
    if (!prototype) {
        Project sample;
        sample.name = QStringLiteral("Sample");
        if (shape != Shape::NoLinks) {
            const QList<Varn>& catalogue = m_fenn.catalogue();
            const QString app = shape == Shape::Links && !catalogue.isEmpty() ? catalogue.first().id : QString();
            sample.links.append({app, QUrl(QStringLiteral("x:sample"))});
        }
        // A child of the grid, so Qt deletes it with the grid, but kept out of m_cards so that
        // place() never shows or drops it.
        prototype = new ProjectCard(std::move(sample), m_fenn, const_cast<ProjectGrid*>(this));
        prototype->hide();
    }
    const int height = prototype->heightForWidth(columnWidth);
    m_heights.insert(key, height);
    return height;
}

// The reference is to m_rows, which a call with another width replaces. Callers must finish with
// it before asking for a different width.
const ProjectGrid::Rows& ProjectGrid::rows(int width) const
{
    if (m_rows.width == width)
        return m_rows;
    if (m_otherRows.width == width) {
        std::swap(m_rows, m_otherRows);
        return m_rows;
    }
    m_otherRows = std::move(m_rows);
    m_rows = {};
    m_rows.width = width;
    const int columns = m_columns.count(width);
    const int columnWidth = int(std::floor(m_columns.columnWidth(width)));
    const qsizetype count = m_projects.size();
    int y = 0;
    // Five projects in two columns, all 200 high, give tops 0, 216 and 432 and a total of 632. A
    // row is as high as its tallest card. The step relies on count() being at least 1.
    for (qsizetype first = 0; first < count; first += columns) {
        int height = 0;
        const qsizetype last = std::min(count, first + columns);
        for (qsizetype i = first; i < last; ++i)
            height = std::max(height, cardHeight(shapeOf(m_projects[i]), columnWidth));
        if (first > 0)
            y += rowSpacing;
        m_rows.top.append(y);
        m_rows.height.append(height);
        y += height;
    }
    m_rows.total = y;
    return m_rows;
}

QRect ProjectGrid::cellRect(int index) const
{
    if (index < 0 || index >= m_projects.size())
        return {};
    const int w = width();
    const Rows& layout = rows(w);
    const int columns = m_columns.count(w);
    const int row = index / columns;
    const int column = index % columns;
    const int left = int(std::round(m_columns.x(column, w)));
    const int right = int(std::round(m_columns.x(column, w) + m_columns.columnWidth(w)));
    // The same rounded-down width as in rows(), so a card is never higher than its row.
    const int height = cardHeight(shapeOf(m_projects[index]), int(std::floor(m_columns.columnWidth(w))));
    return {left, layout.top[row], right - left, height};
}

int ProjectGrid::heightForWidth(int width) const
{
    return rows(width).total;
}

QSize ProjectGrid::sizeHint() const
{
    const int w = int(m_columns.minimum);
    return {w, heightForWidth(w)};
}

QSize ProjectGrid::minimumSizeHint() const
{
    return {int(m_columns.minimum), 0};
}

void ProjectGrid::findScrollArea()
{
    // Tried again from several places, as the grid may be put into its scroll area after it is
    // made. Once found, the signal and filter aren't connected a second time.
    if (m_scroll)
        return;
    for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(ancestor)) {
            m_scroll = area;
            m_viewport = area->viewport();
            connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &ProjectGrid::place);
            m_viewport->installEventFilter(this);
            return;
        }
    }
}

QRect ProjectGrid::wantedPart() const
{
    if (!m_scroll)
        return rect();
    QWidget* viewport = m_scroll->viewport();
    if (!viewport->isAncestorOf(this))
        return rect();
    // The viewport in the grid's coordinates: 600 high and scrolled by 1000, it covers 1000 to
    // 1599, and the part returned runs from 400 to 2199.
    const QRect visible(mapFrom(viewport, QPoint(0, 0)), viewport->size());
    const int margin = viewport->height();
    return visible.adjusted(0, -margin, 0, margin);
}

void ProjectGrid::place()
{
    findScrollArea();
    const int w = width();
    QHash<QString, ProjectCard*> keep;
    // When the grid is hidden, empty or has no width, nothing is added here and the cards fall to
    // the clean-up loop below.
    if (!m_projects.isEmpty() && w > 0 && isVisible()) {
        const Rows& layout = rows(w);
        const QRect wanted = wantedPart() & rect();
        const int columns = m_columns.count(w);
        // The first row whose bottom reaches the wanted part, by halving.
        qsizetype first = 0;
        // With tops 0, 216, 432, heights of 200 and a wanted top of 210, row 1 is tried and kept
        // as the limit, then row 0 ends at 200 and is passed over, leaving first at 1.
        for (qsizetype high = layout.top.size(); first < high;) {
            const qsizetype middle = (first + high) / 2;
            if (layout.top[middle] + layout.height[middle] < wanted.top())
                first = middle + 1;
            else
                high = middle;
        }
        for (qsizetype row = first; row < layout.top.size(); ++row) {
            if (layout.top[row] > wanted.bottom() || wanted.isEmpty())
                break;
            const qsizetype end = std::min(m_projects.size(), (row + 1) * columns);
            for (qsizetype i = row * columns; i < end; ++i) {
                const QString& key = m_keys[i];
                // Taking the card out leaves in m_cards just those that no wanted cell claimed,
                // which the last loop relies on.
                ProjectCard* found = m_cards.take(key);
                // A card sets its texts and links once, when made, so a project that changed under
                // the same key needs a new card.
                if (found && !(found->project() == m_projects[i])) {
                    found->hide();
                    found->deleteLater();
                    found = nullptr;
                }
                if (!found)
                    found = new ProjectCard(m_projects[i], m_fenn, this);
                found->setGeometry(cellRect(int(i)));
                found->show();
                keep.insert(key, found);
            }
        }
    }
    // Cards that left the view go; a click that is still running finishes
    // first. The card holding the keyboard focus stays, so the focus keeps
    // its place in the order while the page scrolls away from it. Any other
    // focus in a card that goes is let go first: hiding a focused widget
    // would move the focus on, and scroll the page back to it.
    QWidget* focus = QApplication::focusWidget();
    // PlainButton clears this mark on a mouse press, so a card whose button was clicked isn't held
    // back by that focus.
    const bool byKeyboard = focus && focus->window()->testAttribute(Qt::WA_KeyboardFocusChange);
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it) {
        ProjectCard* gone = it.value();
        if (focus && (gone == focus || gone->isAncestorOf(focus))) {
            const qsizetype index = m_keys.indexOf(it.key());
            if (byKeyboard && index >= 0 && gone->project() == m_projects[index] && w > 0) {
                // Rows may have shifted since the card was placed, so it is moved even though it
                // is out of the wanted part.
                gone->setGeometry(cellRect(int(index)));
                keep.insert(it.key(), gone);
                continue;
            }
            focus->clearFocus();
        }
        gone->hide();
        gone->deleteLater();
    }
    m_cards = std::move(keep);
}

void ProjectGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void ProjectGrid::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    place();
}

void ProjectGrid::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    place();
}

bool ProjectGrid::eventFilter(QObject* watched, QEvent* event)
{
    // A taller viewport shows more rows even when the grid's own size and position stay the same,
    // so no other handler would run.
    if (event->type() == QEvent::Resize && watched == m_viewport)
        place();
    return QWidget::eventFilter(watched, event);
}
