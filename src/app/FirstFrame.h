#pragma once

#include <QObject>

class QWidget;

// Notes when a window has painted for the first time: the monotonic clock
// (the one other processes read too) and the peak memory of the process, on
// standard error, for the start-up benchmark. Optionally quits right after.
class FirstFrame : public QObject {
    Q_OBJECT

public:
    FirstFrame(QWidget* window, bool quit, QObject* parent = nullptr);

    // "first-frame <monotonic ns> <peak resident kB>".
    static QByteArray line();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    bool m_quit;
};
