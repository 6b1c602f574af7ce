#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM into a Qt signal on the main thread, so the app can say
// goodbye properly instead of dying in the middle of its work: the signal is
// blocked in every thread and read from a signalfd.
class TermSignal : public QObject {
    Q_OBJECT

public:
    // Call first in main, before any thread starts: threads inherit the mask.
    static bool block();

    // After the application object exists.
    explicit TermSignal(QObject* parent = nullptr);
    ~TermSignal() override;

    bool isValid() const { return m_fd >= 0; }

Q_SIGNALS:
    void received();

private:
    void drain();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
};
