#include "catalogue/Fenn.h"

#include "catalogue/ProjectCache.h"
#include "platform/BundleInfo.h"
#include "platform/CodeSeal.h"
#include "platform/Workspace.h"

#include <QtConcurrent/QtConcurrentRun>

Fenn::Fenn(QList<Varn> catalogue, const Workspace& workspace, QObject* parent)
    : Fenn(std::move(catalogue), workspace, Scanning::inPlace, parent)
{
}

Fenn::Fenn(QList<Varn> catalogue, const Workspace& workspace, Scanning scanning, QObject* parent)
    : QObject(parent)
    , m_catalogue(std::move(catalogue))
    , m_workspace(workspace)
    , m_scanning(scanning)
    , m_cache(std::make_unique<ProjectCache>())
{
    connect(&m_watcher, &QFutureWatcher<Scan>::finished, this, [this] {
        m_busy = false;
        if (std::exchange(m_again, false)) {
            start(); // what the stopped scan found is out of date
            return;
        }
        take(m_watcher.result());
    });
    // The app cards are right from the window's first frame: a few bundle
    // lookups, unlike the projects, which arrive with the first scan.
    if (m_scanning != Scanning::inPlace)
        m_installed = installedApps();
    if (m_scanning != Scanning::onWorkerOnceAsked)
        reload();
}

Fenn::~Fenn()
{
    // The scan reads this model's cache and workspace: it ends first. It
    // looks at the flag between files, so this waits for one file at most.
    m_stop = true;
    m_watcher.waitForFinished();
}

void Fenn::reload()
{
    if (m_scanning == Scanning::inPlace) {
        take(scan());
        return;
    }
    if (m_busy) {
        m_stop = true;
        m_again = true;
        return;
    }
    start();
}

void Fenn::start()
{
    m_stop = false;
    m_busy = true;
    m_watcher.setFuture(QtConcurrent::run(ProjectCache::readers(), [this] { return scan(); }));
}

Installed Fenn::installedApps() const
{
    Installed installed;
    for (const Varn& varn : m_catalogue) {
        // One workspace query and one Info.plist read per app: asking info()
        // per key would find the copy and read its plist again for each.
        const auto location = varn.url(m_workspace);
        if (!location)
            continue;
        const auto info = BundleInfo::read(*location);
        installed.insert(varn.id, {*location, info ? info->version() : std::nullopt,
                                   info ? info->build() : std::nullopt});
    }
    return installed;
}

Fenn::Scan Fenn::scan() const
{
    Scan found;
    found.installed = installedApps();
    const QString support = m_workspace.places().appSupport;
    found.nights = m_cache->nights(support + QStringLiteral("/Orvane/Projects"), &m_stop);
    found.episodes = m_cache->episodes(support + QStringLiteral("/Lunavo/Projects"), &m_stop);
    return found;
}

void Fenn::take(Scan scan)
{
    m_scanned = true;
    m_installed = std::move(scan.installed);
    Q_EMIT installedChanged();
    m_nights = std::move(scan.nights);
    Q_EMIT nightsChanged();
    m_episodes = std::move(scan.episodes);
    Q_EMIT episodesChanged();
    Q_EMIT reloaded();
}

void Fenn::open(const Varn& varn, const std::optional<QUrl>& link)
{
    const auto it = m_installed.constFind(varn.id);
    if (it == m_installed.cend())
        return;
    const QString bundle = it->path;
    if (!m_seal) {
        m_workspace.open(bundle, link);
        return;
    }
    // Hashing a whole bundle takes far longer than a frame. A model gone
    // meanwhile takes the verdict with it: nothing is started.
    QtConcurrent::run([seal = m_seal, bundle] { return seal->verify(bundle); })
        .then(this, [this, bundle, link, name = varn.name](const Result<void>& verdict) {
            if (verdict) {
                m_workspace.open(bundle, link);
                return;
            }
            Q_EMIT openRefused(name + QStringLiteral(" wasn't opened, because the copy at ") + bundle
                               + QStringLiteral(" doesn't pass its code signature check (")
                               + verdict.error().description + QStringLiteral(")."));
        });
}
