// The executable of the sample apps: it runs until it is asked to quit
// (SIGTERM), then takes as long as its bundle says before it exits, like an
// app that first saves its work. The delay, in seconds, is the text of
// Contents/Resources/quit-delay; without it the app quits at once. Once it
// holds SIGTERM back it leaves $TMPDIR/quit-later-<pid>.ready, for a starter
// that must not ask too early. A lifetime cap keeps a copy that a broken test
// forgot from running on for long.
#include <csignal>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

constexpr time_t lifetimeCapSeconds = 300;

double quitDelay()
{
    char exe[4096];
    const ssize_t length = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0)
        return 0;
    std::string path(exe, size_t(length));
    path.erase(path.find_last_of('/')); // …/Contents/MacOS
    std::ifstream file(path + "/../Resources/quit-delay");
    double seconds = 0;
    return (file >> seconds) && seconds > 0 ? seconds : 0;
}

void sleepFor(double seconds)
{
    timespec left{time_t(seconds), long(std::fmod(seconds, 1.0) * 1e9)};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

} // namespace

int main()
{
    // SIGTERM is taken synchronously: blocked, then waited for.
    sigset_t quit;
    sigemptyset(&quit);
    sigaddset(&quit, SIGTERM);
    sigprocmask(SIG_BLOCK, &quit, nullptr);
    // Ready to be asked: says so with a file the starter can wait for.
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp)
        std::ofstream(std::string(tmp) + "/quit-later-" + std::to_string(::getpid()) + ".ready");

    const double delay = quitDelay();
    const timespec cap{lifetimeCapSeconds, 0};
    int signal = -1;
    do {
        signal = sigtimedwait(&quit, nullptr, &cap);
    } while (signal < 0 && errno == EINTR);
    if (signal == SIGTERM)
        sleepFor(delay);
    return 0;
}
