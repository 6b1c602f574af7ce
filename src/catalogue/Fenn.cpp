#include "catalogue/Fenn.h"

#include "catalogue/Projects.h"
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
        const auto location = varn.url(m_workspace);
        if (!location)
            continue;
        installed.insert(varn.id, {*location, varn.info(m_workspace, QStringLiteral("CFBundleShortVersionString")),
                                   varn.info(m_workspace, QStringLiteral("CFBundleVersion"))});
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
