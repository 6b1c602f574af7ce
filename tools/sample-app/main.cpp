// The stand-in for an app of the family in the demo: a window in the app's
// colour with its name, version and the URL it was opened with. The bundle's
// Info.plist says which app it is, so one program serves all three.
#include "BundleIdentity.h"
#include "SampleWindow.h"
#include "TermSignal.h"
#include "UrlChannel.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTimer>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// Long enough to see, short enough for the updater's patience.
constexpr auto savingTime = 2s;

QString urlArgument(const QStringList& arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i].contains(QStringLiteral("://")))
            return arguments[i];
    }
    return {};
}

QString channelName(const BundleIdentity& identity)
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const QString id = identity.identifier.isEmpty() ? QStringLiteral("sample") : identity.identifier;
    return runtime.isEmpty() ? id : runtime + QLatin1Char('/') + id;
}

} // namespace

int main(int argc, char** argv)
{
    // First, before Qt starts any thread: SIGTERM must stay blocked in all of them.
    TermSignal::block();
    QApplication app(argc, argv);
    TermSignal term;

    const BundleIdentity identity = BundleIdentity::ofExecutable(QCoreApplication::applicationFilePath());
    QApplication::setApplicationName(identity.name);
    const QString url = urlArgument(QCoreApplication::arguments());

    UrlChannel channel(channelName(identity));
    if (channel.handOver(url))
        return 0;
    channel.listen();

    SampleWindow window(identity);
    window.showUrl(url);
    QObject::connect(&channel, &UrlChannel::urlReceived, &window, [&window](const QString& received) {
        if (!received.isEmpty())
            window.showUrl(received);
        window.raise();
        window.activateWindow();
    });

    bool quitting = false;
    QObject::connect(&term, &TermSignal::received, &window, [&window, &quitting] {
        if (std::exchange(quitting, true))
            return;
        window.showSaving();
        QTimer::singleShot(savingTime, qApp, &QCoreApplication::quit);
    });

    window.show();
    return QApplication::exec();
}
