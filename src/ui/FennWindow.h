#pragma once

#include "ui/FennView.h"

#include <QWidget>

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

    // The edges a point near the window's border resizes; none inside.
    Qt::Edges edgesAt(const QPoint& point) const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FennView* m_view;
    bool m_onEdge = false;
};
