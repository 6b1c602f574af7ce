// A stand-in app for the running-apps tests: says "ready" once SIGTERM is
// trapped, then on SIGTERM waits the given milliseconds and exits 0. It ends
// itself after a minute so a failed test never leaves it behind.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace {
volatile std::sig_atomic_t quitRequested = 0;
void onTerm(int) { quitRequested = 1; }
} // namespace

int main(int argc, char** argv)
{
    const long delayMs = argc > 1 ? std::atol(argv[1]) : 0;
    struct sigaction action {};
    action.sa_handler = onTerm;
    sigaction(SIGTERM, &action, nullptr);
    std::puts("ready");
    std::fflush(stdout);
    for (int tick = 0; tick < 600 && !quitRequested; ++tick)
        usleep(100 * 1000);
    if (!quitRequested)
        return 3;
    const timespec delay{delayMs / 1000, (delayMs % 1000) * 1000000};
    nanosleep(&delay, nullptr);
    return 0;
}
