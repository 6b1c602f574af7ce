#include "platform/StopPoint.h"

#ifdef VF_STOP_POINTS

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace StopPoint {

void reach(const char* name)
{
    const char* wanted = std::getenv("VARNFENN_STOP_AT");
    if (!wanted || std::strcmp(wanted, name) != 0)
        return;
    // Once: a process that is let go on goes on to its end.
    static std::atomic_flag stopped;
    if (stopped.test_and_set())
        return;
    // Said first, so the test knows the stop is the one it asked for.
    std::fprintf(stderr, "varnfenn: stopped at %s\n", name);
    std::fflush(stderr);
    std::raise(SIGSTOP);
}

} // namespace StopPoint

#endif
