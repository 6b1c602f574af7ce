#pragma once

#include "catalogue/Project.h"
#include "catalogue/Varn.h"

#include <QMap>
#include <QObject>

#include <optional>

class Workspace;

// The installed copy of an app: where it is, its version and build.
struct InstalledApp {
    QString url;
    std::optional<QString> version;
    std::optional<QString> build;

    bool operator==(const InstalledApp&) const = default;
};
using Installed = QMap<QString, InstalledApp>; // by catalogue id

// The observable model of the window: which apps of the family are installed,
// and the user's recent projects. Main thread only.
class Fenn : public QObject {
    Q_OBJECT
    Q_PROPERTY(Installed installed READ installed NOTIFY installedChanged)
    Q_PROPERTY(QList<Project> nights READ nights NOTIFY nightsChanged)
    Q_PROPERTY(QList<Project> episodes READ episodes NOTIFY episodesChanged)

public:
    // Scans at once, so a new model already shows the current state. The
    // workspace must outlive the model.
    Fenn(QList<Varn> catalogue, const Workspace& workspace, QObject* parent = nullptr);

    const Installed& installed() const { return m_installed; }
    const QList<Project>& nights() const { return m_nights; }
    const QList<Project>& episodes() const { return m_episodes; }
    const QList<Varn>& catalogue() const { return m_catalogue; }

    // Rebuilds installed, nights and episodes, in that order; each is replaced
    // and announced even when nothing changed.
    void reload();

    // Starts the installed copy of the app, handing it the link when given.
    // Does nothing for an app that isn't installed; the outcome isn't reported.
    void open(const Varn& varn, const std::optional<QUrl>& link = std::nullopt) const;

Q_SIGNALS:
    void installedChanged();
    void nightsChanged();
    void episodesChanged();

private:
    QList<Varn> m_catalogue;
    const Workspace& m_workspace;
    Installed m_installed;
    QList<Project> m_nights;
    QList<Project> m_episodes;
};
