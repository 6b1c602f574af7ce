#pragma once

#include <QObject>

#include <functional>

class QWidget;

// Runs something once, when a window's first painted frame has been put on
// the screen: work that may wait until the window is up, and the start-up
// benchmark's mark.
class FirstFrame : public QObject {
    Q_OBJECT

public:
    FirstFrame(QWidget* window, std::function<void()> then, QObject* parent = nullptr);

    // "first-frame <monotonic ns> <peak resident kB>": the monotonic clock is
    // the one other processes read too.
    static QByteArray line();

    // Writes line() on standard error, for the benchmark; then quits if asked.
    static void report(bool quit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    std::function<void()> m_then;
};
