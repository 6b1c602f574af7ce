#include "app/AppDelegate.h"
#include "app/LaunchOptions.h"

#include "Settings.h"

#include <cstdio>

namespace {

constexpr const char* usage =
    "Usage: varnfenn [option]\n"
    "Varn Fenn installs, updates and opens Orvane, Kestrum and Lunavo.\n"
    "\n"
    "  --check              check the update list, print what it offers for each app, then exit\n"
    "                       (status 1 when the list could not be checked)\n"
    "  --install=ID         check, then install or update one app and exit;\n"
    "                       ID is orvane, kestrum, lunavo or varnfenn (Varn Fenn itself)\n"
    "  --list               print the installed apps and recent projects, then exit\n"
    "  --snapshot=FILE      open the window, write a PNG picture of it to FILE after 1.5 s, then quit\n"
    "  --size=WxH           with --snapshot=: the window's size before the picture (for example 1100x780)\n"
    "  --phone              open the phone-alerts sheet with the window\n"
    "  --help               show this text\n"
    "  --version            show the version\n";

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
    if (options.help) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("Varn Fenn %s (%s)\n", Settings::version, Settings::build);
        return 0;
    }
    AppDelegate delegate(options);
    return delegate.launch(argc, argv);
}
