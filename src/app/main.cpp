/*
 * Parses the command line first, so that help and version are answered on standard output without
 * a delegate being made; any other run ends with the delegate's result.
 */
#include "app/AppDelegate.h"
#include "app/LaunchOptions.h"
#include "app/Usage.h"

#include "Settings.h"

#include <cstdio>

namespace {

QStringList arguments(int argc, char** argv)
{
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list.append(QString::fromLocal8Bit(argv[i]));
    return list;
}

} // namespace

int main(int argc, char** argv)
{
    const LaunchOptions options = LaunchOptions::parse(arguments(argc, argv));
    // Tested first, so help wins when both are asked for.
    if (options.help) {
        std::fputs(Usage::text().toUtf8().constData(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("Varn Fenn %s (%s)\n", Settings::version, Settings::build);
        return 0;
    }
    AppDelegate delegate(options);
    return delegate.launch(argc, argv);
}
