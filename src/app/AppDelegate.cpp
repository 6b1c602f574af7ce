#include "app/AppDelegate.h"

#include "app/BuildSettings.h"
#include "app/ListRun.h"
#include "catalogue/Fenn.h"
#include "crash/CrashReports.h"
#include "platform/linux/LinuxWorkspace.h"

#include "Settings.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

void print(const QString& text, FILE* stream = stdout)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

int AppDelegate::launch(int& argc, char** argv)
{
    // Before any option is looked at, so a crash anywhere after is reported.
    CrashReports::start(CrashReports::Setup::forThisProcess(argc, argv, Settings::crashReportDSN, Settings::extraCA));
    switch (m_options.run()) {
    case LaunchOptions::Run::List:
        return listRun(argc, argv);
    case LaunchOptions::Run::Check:
        print(QStringLiteral("varnfenn: the check run isn't part of this build yet.\n"), stderr);
        return 2;
    case LaunchOptions::Run::Window:
        print(QStringLiteral("varnfenn: the window isn't part of this build yet; try --list.\n"), stderr);
        return 2;
    }
    return 2;
}

int AppDelegate::listRun(int& argc, char** argv)
{
    // Head-less: no display, no widgets, just the model and standard output.
    QCoreApplication app(argc, argv);
    const LinuxWorkspace workspace(BuildSettings::places());
    const Fenn fenn(BuildSettings::catalogue(), workspace);
    print(ListRun::report(fenn));
    return 0;
}
