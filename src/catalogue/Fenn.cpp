#include "catalogue/Fenn.h"

#include "catalogue/Projects.h"
#include "platform/BundleInfo.h"
#include "platform/Workspace.h"

Fenn::Fenn(QList<Varn> catalogue, const Workspace& workspace, QObject* parent)
    : QObject(parent)
    , m_catalogue(std::move(catalogue))
    , m_workspace(workspace)
{
    reload();
}

void Fenn::reload()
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
    m_installed = std::move(installed);
    Q_EMIT installedChanged();

    const QString support = m_workspace.places().appSupport;
    m_nights = Projects::nights(support + QStringLiteral("/Orvane/Projects"));
    Q_EMIT nightsChanged();

    m_episodes = Projects::episodes(support + QStringLiteral("/Lunavo/Projects"));
    Q_EMIT episodesChanged();
}

void Fenn::open(const Varn& varn, const std::optional<QUrl>& link) const
{
    const auto it = m_installed.constFind(varn.id);
    if (it == m_installed.cend())
        return;
    m_workspace.open(it->url, link);
}
