#pragma once

#include "crash/CrashQueue.h"
#include "crash/Dsn.h"
#include "crash/HttpsPost.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Sends the queue's envelopes, oldest first, on a thread of its own, so no
// send ever waits on the caller's thread. An envelope goes when the service
// took it (2xx) or can never take it (4xx other than 429); on any other answer
// or none it stays for the next round, and the round ends.
class QueueSender {
public:
    static constexpr int timeoutMs = 10000;

    // `prepare` runs once on the sender's thread before its first round.
    QueueSender(CrashQueue queue, Dsn dsn, const QByteArray& extraCaPem, std::function<void()> prepare);
    // Stops: breaks a send in progress and waits for the thread.
    ~QueueSender();
    QueueSender(const QueueSender&) = delete;
    QueueSender& operator=(const QueueSender&) = delete;

    // Asks for a round.
    void wake();
    // Asks for a round and waits until it ended or the time is up; true when it ended.
    bool flush(std::chrono::milliseconds timeout);

private:
    void run();
    void sendAll();

    CrashQueue m_queue;
    Dsn m_dsn;
    HttpsPost m_post;
    std::function<void()> m_prepare;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    quint64 m_asked = 0;
    quint64 m_done = 0;
    bool m_stopping = false;
    std::thread m_thread;
};
