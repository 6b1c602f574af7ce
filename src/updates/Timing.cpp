/*
 * Returns the injected sleep's task, or a QCoro timer's without one.
 */
#include "updates/Timing.h"

#include <QCoroTimer>

QCoro::Task<void> Timing::pause(std::chrono::milliseconds duration) const
{
    if (sleep)
        return sleep(duration);
    return QCoro::sleepFor(duration);
}
