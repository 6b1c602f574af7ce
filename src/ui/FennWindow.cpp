/*
 * Wraps one FennView in a frameless top-level window and supplies what the absent frame would have
 * given: resizing from the border, with matching cursors. Mouse handling sits in an event filter
 * on the native QWindow, put there when the window is shown. Hovering and pressing both ask
 * edgesAt which edges a point belongs to, so the cursor and the resize agree. Tab steps go to the
 * view, and the shortcuts are actions on the window itself.
 */
#include "ui/FennWindow.h"

#include "ui/MonoButton.h"

#include <QAction>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>

FennWindow::FennWindow(Fenn& fenn, Updater& updater, FennView::Setup setup, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("fenn"));
    setWindowTitle(QStringLiteral("Varn Fenn"));
    setMinimumSize(minimumContentSize);
    resize(defaultSize);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_view = new FennView(fenn, updater, std::move(setup), this);
    column->addWidget(m_view);

    // The desktop's own keys for each, and the common Ctrl one wherever the desktop has none.
    const auto shortcut = [this](const QString& name, QKeySequence::StandardKey key, QKeySequence common) {
        auto* action = new QAction(name, this);
        QList<QKeySequence> keys = QKeySequence::keyBindings(key);
        if (!keys.contains(common))
            keys.append(common);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        return action;
    };
    m_check = shortcut(QStringLiteral("Check for updates"), QKeySequence::Refresh, QKeySequence(Qt::CTRL | Qt::Key_R));
    // The same as the header's button, so the label and tooltip tell how it went.
    connect(m_check, &QAction::triggered, this, [this] { m_view->header().checkButton().click(); });
    m_close = shortcut(QStringLiteral("Close window"), QKeySequence::Close, QKeySequence(Qt::CTRL | Qt::Key_W));
    connect(m_close, &QAction::triggered, this, &QWidget::close);
    m_quit = shortcut(QStringLiteral("Quit"), QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(m_quit, &QAction::triggered, this, &FennWindow::quitRequested);
}

bool FennWindow::focusNextPrevChild(bool next)
{
    // Qt's own focus chain gets the step only when the view's order finds no stop.
    return m_view->moveFocus(next) || QWidget::focusNextPrevChild(next);
}

// With a grip of 6 and a width of 1100, x from 0 to 5 is the left edge and 1094 to 1099 the right.
// Both axes can match, so (3, 2) gives left and top, a corner. A maximized or full-screen window
// has no edges to drag.
Qt::Edges FennWindow::edgesAt(const QPoint& point) const
{
    if (isMaximized() || isFullScreen())
        return {};
    Qt::Edges edges;
    if (point.x() < grip)
        edges |= Qt::LeftEdge;
    if (point.x() >= width() - grip)
        edges |= Qt::RightEdge;
    if (point.y() < grip)
        edges |= Qt::TopEdge;
    if (point.y() >= height() - grip)
        edges |= Qt::BottomEdge;
    return edges;
}

// May run more than once; Qt keeps a filter only once per object, so repeated shows do not handle
// an event twice.
void FennWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The window's own events come before any widget's, so the border works
    // over whatever lies under it.
    if (QWindow* handle = windowHandle())
        handle->installEventFilter(this);
}

bool FennWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != windowHandle())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // With a button held a drag is under way, so the cursor stays as it is.
        if (mouse->buttons() != Qt::NoButton)
            break;
        const Qt::Edges edges = edgesAt(mouse->position().toPoint());
        if (edges) {
            // Remembered so that leaving the border resets the cursor once, not at every move
            // inside.
            m_onEdge = true;
            // Corners are compared whole and come first: the bit test for the sides further down
            // would match them too.
            if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
                windowHandle()->setCursor(Qt::SizeFDiagCursor);
            else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
                windowHandle()->setCursor(Qt::SizeBDiagCursor);
            else if (edges & (Qt::LeftEdge | Qt::RightEdge))
                windowHandle()->setCursor(Qt::SizeHorCursor);
            else
                windowHandle()->setCursor(Qt::SizeVerCursor);
        } else if (std::exchange(m_onEdge, false)) {
            // Back inside: the cursor of whatever is under the pointer.
            const QWidget* under = childAt(mouse->position().toPoint());
            // childAt gives null where no child lies; the window's own cursor serves there.
            windowHandle()->setCursor(under ? under->cursor() : cursor());
        }
        break;
    }
    case QEvent::MouseButtonPress: {
        // The pointer is in use: the focus ring goes until the next key move.
        if (testAttribute(Qt::WA_KeyboardFocusChange)) {
            setAttribute(Qt::WA_KeyboardFocusChange, false);
            // The ring is drawn only while the attribute is set, so the focused widget has to
            // repaint to lose it.
            if (QWidget* focus = focusWidget())
                focus->update();
        }
        auto* mouse = static_cast<QMouseEvent*>(event);
        const Qt::Edges edges = edgesAt(mouse->position().toPoint());
        // On success the window system takes over the drag and the press is swallowed; if it
        // refuses, the press goes on to the widget below.
        if (mouse->button() == Qt::LeftButton && edges && windowHandle()->startSystemResize(edges))
            return true;
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
