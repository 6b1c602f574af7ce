#include "crash/CrashReports.h"

#include "crash/Scrub.h"
#include "platform/BundleInfo.h"
#include "platform/AppBundle.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <openssl/ssl.h>

#include <memory>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace CrashReports {

namespace {

constexpr auto testFlushTimeout = std::chrono::seconds(5);

bool isOne(const QProcessEnvironment& environment, const QString& name)
{
    return environment.contains(name) && environment.value(name) == QStringLiteral("1");
}

QString executablePath(char** argv)
{
    // /proc/self/exe names the executable however it was started.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return self.isEmpty() && argv && argv[0] ? QString::fromLocal8Bit(argv[0]) : self;
}

// The account's name as the system knows it, not as the environment says.
QString accountName()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? std::size_t(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
        return {};
    return QString::fromLocal8Bit(found->pw_name);
}

} // namespace

Setup Setup::forThisProcess(int argc, char** argv, const char* dsn, const char* extraCaPem)
{
    Setup setup;
    for (int i = 0; i < argc; ++i)
        setup.arguments.append(QString::fromLocal8Bit(argv[i]));
    setup.environment = QProcessEnvironment::systemEnvironment();
    setup.dsn = QString::fromUtf8(dsn);
    if (const auto bundle = AppBundle::ofExecutable(executablePath(argv))) {
        if (const auto info = BundleInfo::read(*bundle)) {
            setup.version = info->version();
            setup.bundleID = info->identifier();
        }
    }
    setup.homeFolder = QDir::homePath();
    setup.loginName = accountName();
    setup.queueFolder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                        + QStringLiteral("/Varn Fenn/Crash Reports");
    setup.extraCaPem = QByteArray(extraCaPem);
    return setup;
}

Decision decide(const QStringList& arguments, const QProcessEnvironment& environment)
{
    if (!isOne(environment, QStringLiteral("OV_REPORT"))) {
        for (const QString& argument : arguments)
            if (argument.startsWith(QStringLiteral("--")))
                return Decision::Off;
    }
    return isOne(environment, QStringLiteral("OV_REPORT_TEST")) ? Decision::OnWithTest : Decision::On;
}

QString release(const std::optional<QString>& version)
{
    return QStringLiteral("varnfenn@") + version.value_or(QStringLiteral("dev"));
}

QString testMessage(const std::optional<QString>& bundleID, const QString& homeFolder)
{
    return QStringLiteral("GlitchTip test from ") + bundleID.value_or(QStringLiteral("dev")) + u' ' + homeFolder
           + QStringLiteral("/x");
}

CrashOptions options(const Setup& setup)
{
    CrashOptions o;
    o.dsn = setup.dsn;
    o.release = release(setup.version);
    o.sendDefaultPii = false;
    o.maxBreadcrumbs = 0;
    o.enableAutoSessionTracking = false;
    o.enableCaptureFailedRequests = false;
    o.enableNetworkBreadcrumbs = false;
    o.enableNetworkTracking = false;
    // Made for each report rather than at start: its patterns take longer to
    // compile than the rest of the start of crash reporting.
    o.beforeSend = [home = setup.homeFolder, login = setup.loginName](CrashEvent& event) -> CrashEvent& {
        return Scrub(home, login)(event);
    };
    o.queueFolder = setup.queueFolder;
    o.extraCaPem = setup.extraCaPem;
    return o;
}

CrashClient* start(const Setup& setup)
{
    const Decision decision = decide(setup.arguments, setup.environment);
    if (decision == Decision::Off)
        return nullptr;
    // OpenSSL registers its clean-up at exit when first set up; doing that
    // before the client exists makes the client stop first. Only the base: the
    // rest (its configuration, ~2 ms) waits for the first connection.
    OPENSSL_init_crypto(0, nullptr);
    static std::unique_ptr<CrashClient> client;
    try {
        client.reset();
        client = std::make_unique<CrashClient>(options(setup));
        if (decision == Decision::OnWithTest) {
            client->captureMessage(testMessage(setup.bundleID, setup.homeFolder));
            client->flush(testFlushTimeout);
        }
    } catch (const std::exception&) {
        // Reporting is never a reason not to launch.
    }
    return client.get();
}

} // namespace CrashReports
