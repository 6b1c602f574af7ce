#include "updates/MoveOffer.h"

#include "platform/AppRegistry.h"
#include "platform/FileMoves.h"
#include "platform/Places.h"
#include "platform/Trash.h"
#include "platform/Workspace.h"
#include "updates/Applications.h"
#include "updates/InstallLog.h"

#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

namespace {

const QString bundleName = QStringLiteral("Varn Fenn.app");

bool exists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The folder as given and as the file system resolves it, each with a
// trailing slash: the running program's path is always the resolved one.
QStringList prefixes(const QString& folder)
{
    QStringList found{QDir::cleanPath(folder) + QLatin1Char('/')};
    const QString resolved = QFileInfo(folder).canonicalFilePath();
    if (!resolved.isEmpty() && !found.contains(resolved + QLatin1Char('/')))
        found.append(resolved + QLatin1Char('/'));
    return found;
}

} // namespace

MoveOffer::MoveOffer(Setup setup) : m_setup(std::move(setup)) {}

bool MoveOffer::isSettled(const QString& bundle) const
{
    const Places& places = m_setup.platform.workspace.places();
    for (const QString& folder : {places.applications, places.homeApplications()}) {
        for (const QString& prefix : prefixes(folder)) {
            if (bundle.startsWith(prefix))
                return true;
        }
    }
    return bundle.contains(QStringLiteral("/.build/"));
}

QCoro::Task<void> MoveOffer::run()
{
    if (!m_setup.own.bundlePath || isSettled(*m_setup.own.bundlePath))
        co_return;
    const QString bundle = *m_setup.own.bundlePath;
    if (!co_await userAgrees())
        co_return;

    const QString destination = Applications::home(m_setup.platform.workspace.places(), bundleName);
    if (exists(destination)) {
        if (const Result<void> trashed = m_setup.platform.trash.moveToTrash(destination); !trashed) {
            co_await tellFailure(trashed.error());
            co_return;
        }
    }
    if (const Result<void> copied = co_await copyTo(destination); !copied) {
        co_await tellFailure(copied.error());
        co_return;
    }
    // Linux keeps no download quarantine: nothing to lift from the copy.
    // The move stands even when this copy stays.
    if (const Result<void> trashed = m_setup.platform.trash.moveToTrash(original(bundle)); !trashed)
        qCWarning(installLog, "the copy moved to Applications, the original stays: %s",
                  qUtf8Printable(trashed.error().description));
    co_await registerCopy(destination);
    m_setup.relaunch(destination);
}

QCoro::Task<bool> MoveOffer::userAgrees() const
{
    // Named first: g++ 12 mishandles a braced list that lives across a co_await.
    const QStringList buttons{QStringLiteral("Move to Applications"), QStringLiteral("Not now")};
    auto asking = m_setup.ask(QStringLiteral("Move Varn Fenn to Applications?"),
                              QStringLiteral("Varn Fenn installs and updates the apps, and itself, from there. "
                                             "Opened from Downloads, macOS keeps it read-only."),
                              buttons);
    const int answer = co_await asking;
    co_return answer == 0;
}

QCoro::Task<Result<void>> MoveOffer::copyTo(QString destination) const
{
    // A bundle can be hundreds of megabytes: the window keeps drawing meanwhile.
    // (A named future, awaited in its own statement: g++ 12 mishandles
    // temporaries that live across a co_await.)
    const QString bundle = *m_setup.own.bundlePath;
    auto copying = QtConcurrent::run([bundle, destination] { return FileMoves::copy(bundle, destination); });
    const Result<void> copied = co_await copying;
    co_return copied;
}

QCoro::Task<void> MoveOffer::registerCopy(QString destination) const
{
    // Its entry is committed with a data sync: off the main thread. A failure
    // leaves the copy in place and working.
    const AppRegistry& registry = m_setup.platform.registry;
    auto registering = QtConcurrent::run([&registry, destination] { return registry.registerBundle(destination); });
    if (const Result<void> registered = co_await registering; !registered)
        qCWarning(installLog, "%s is in place but not registered: %s", qUtf8Printable(destination),
                  qUtf8Printable(registered.error().description));
}

QCoro::Task<void> MoveOffer::tellFailure(PlatformError error) const
{
    const QStringList buttons{QStringLiteral("OK")};
    auto telling = m_setup.ask(QStringLiteral("Couldn't move Varn Fenn"),
                               error.description
                                   + QStringLiteral("\n\nDrag Varn Fenn into Applications in Finder, then open it "
                                                    "from there."),
                               buttons);
    co_await telling;
}

QString MoveOffer::original(const QString& bundle)
{
    return bundle;
}
