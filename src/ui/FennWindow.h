#pragma once

#include "ui/FennView.h"

#include <QWidget>

class QAction;

// The program's one window: dark, without a title bar (the header bar moves
// it and carries its controls), resizable from its edges. Closing it ends the
// program.
class FennWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize defaultSize{1100, 780};
    static constexpr QSize minimumContentSize{880, 600};
    // How far in from the edge a press starts a resize.
    static constexpr int grip = 6;

    FennWindow(Fenn& fenn, Updater& updater, FennView::Setup setup, QWidget* parent = nullptr);

    FennView& view() const { return *m_view; }

    // The window's shortcuts: check for updates, close the window, quit.
    QAction& checkAction() const { return *m_check; }
    QAction& closeAction() const { return *m_close; }
    QAction& quitAction() const { return *m_quit; }

    // The edges a point near the window's border resizes; none inside.
    Qt::Edges edgesAt(const QPoint& point) const;

Q_SIGNALS:
    // The quit shortcut was pressed; the application decides how to end.
    void quitRequested();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Tab and Shift+Tab follow the view's reading order.
    bool focusNextPrevChild(bool next) override;

private:
    FennView* m_view;
    QAction* m_check;
    QAction* m_close;
    QAction* m_quit;
    bool m_onEdge = false;
};
