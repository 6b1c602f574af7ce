/*
 * A SIGTERM held back by block() waits on a signalfd, and its notifier has drain() called from the
 * event loop. If the descriptor can't be opened there is no notifier, and isValid() is false.
 */
#include "TermSignal.h"

#include <QSocketNotifier>

#include <csignal>

#include <sys/signalfd.h>
#include <unistd.h>

namespace {

sigset_t termSet()
{
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    return term;
}

} // namespace

bool TermSignal::block()
{
    const sigset_t term = termSet();
    return pthread_sigmask(SIG_BLOCK, &term, nullptr) == 0;
}

TermSignal::TermSignal(QObject* parent) : QObject(parent)
{
    const sigset_t term = termSet();
    m_fd = signalfd(-1, &term, SFD_NONBLOCK | SFD_CLOEXEC);
    if (m_fd < 0)
        return;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TermSignal::drain);
}

TermSignal::~TermSignal()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void TermSignal::drain()
{
    signalfd_siginfo info;
    bool any = false;
    // Empties the descriptor, so several waiting records give one received(). SFD_NONBLOCK lets
    // the last read fail instead of hanging.
    while (::read(m_fd, &info, sizeof info) == ssize_t(sizeof info))
        any = true;
    if (any)
        Q_EMIT received();
}
