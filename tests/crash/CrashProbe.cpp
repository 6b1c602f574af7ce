// A program that starts crash reporting the way the application does, then,
// as the test asks through PROBE_MODE, crashes on purpose or just sends:
//   segv    a write through a null pointer, two calls deep
//   throw   an exception nobody catches, naming a file in the home folder
//   start   start (the test event waits inside), then flush what is queued
// Its own arguments go to the start decision unchanged.

#include "crash/CrashReports.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <stdexcept>

namespace {

// Read through a volatile global, so the compiler cannot prove the write
// undefined and replace it with a trap instruction.
int* volatile nowhere = nullptr;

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
    if (mode == QStringLiteral("segv"))
        crashProbeDescend(2);
    else if (mode == QStringLiteral("throw"))
        crashProbeThrow(QDir::homePath());
    else if (client && !client->flush(std::chrono::seconds(20)))
        return 3;
    return 0;
}
