// A program that starts crash reporting the way the application does, then,
// as the test asks through PROBE_MODE, crashes on purpose or just sends:
//   segv    a write to a page that allows no access, two calls deep
//   throw   an exception nobody catches, naming a file in the home folder
//   start   start (the test event waits inside), then flush what is queued
// Its own arguments go to the start decision unchanged.

#include "crash/CrashReports.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <stdexcept>

#include <sys/mman.h>
#include <unistd.h>

// Under AddressSanitizer the probe dies of its signal as a release build
// does: the sanitizer's own handler would report the fault and exit(1)
// where our handler hands the signal on.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options()
{
    return "handle_segv=0";
}
#endif

namespace {

// A mapped page that allows no access: writing to it is a real fault on any
// build. (A null pointer would be caught first by the undefined-behaviour
// sanitizer, which ends the program without a signal.) Read through a
// volatile global, so the compiler cannot see the write is bound to fail.
int* volatile nowhere = nullptr;

int* forbiddenPage()
{
    void* page = ::mmap(nullptr, std::size_t(::sysconf(_SC_PAGESIZE)), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return page == MAP_FAILED ? nullptr : static_cast<int*>(page);
}

[[gnu::noinline]] void crashProbeDereference(int value)
{
    *nowhere = value;
}

[[gnu::noinline]] void crashProbeDescend(int depth)
{
    if (depth > 0)
        crashProbeDescend(depth - 1);
    else
        crashProbeDereference(42);
    std::puts("not reached");
}

[[gnu::noinline]] void crashProbeThrow(const QString& home)
{
    throw std::runtime_error("could not read " + (home + QStringLiteral("/Music/set.wav")).toStdString());
}

QString env(const char* name)
{
    return qEnvironmentVariable(name);
}

} // namespace

int main(int argc, char** argv)
{
    CrashReports::Setup setup = CrashReports::Setup::forThisProcess(argc, argv, "", "");
    setup.dsn = env("PROBE_DSN");
    setup.queueFolder = env("PROBE_QUEUE");
    QFile ca(env("PROBE_CA"));
    if (ca.open(QIODevice::ReadOnly))
        setup.extraCaPem = ca.readAll();

    CrashClient* client = CrashReports::start(setup);
    std::printf("%s\n", client && client->enabled() ? "started" : "off");
    std::fflush(stdout);

    const QString mode = env("PROBE_MODE");
    if (mode == QStringLiteral("segv")) {
        nowhere = forbiddenPage();
        crashProbeDescend(2);
    }
    else if (mode == QStringLiteral("throw"))
        crashProbeThrow(QDir::homePath());
    else if (client && !client->flush(std::chrono::seconds(20)))
        return 3;
    return 0;
}
