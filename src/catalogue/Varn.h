#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Workspace;

// The maker's bundle identifiers of the family, current first, legacy second.
// A build setting, handed in by the application.
struct FamilyBundleIDs {
    QStringList orvane;
    QStringList kestrum;
    QStringList lunavo;
};

// One app of the family.
struct Varn {
    QString id;            // lowercase: manifest key, project-link scheme, icon name
    QString name;
    QString line;          // tagline on the app's card
    QStringList bundleIDs; // current first, then legacy
    quint32 color = 0;     // accent 0xRRGGBB
    int minMacOS = 0;      // lowest system major version it runs on

    bool operator==(const Varn&) const = default;

    // The catalogue in its fixed order: Orvane, Kestrum, Lunavo.
    static QList<Varn> all(const FamilyBundleIDs& ids);
    // The first entry with exactly this id.
    static std::optional<Varn> named(const QList<Varn>& catalogue, const QString& id);

    // The installed copy: one in an Applications folder wins over copies
    // elsewhere; copies in the Trash never count. Asked afresh at every call.
    std::optional<QString> url(const Workspace& workspace) const;
    // A text value of the installed copy's Info.plist.
    std::optional<QString> info(const Workspace& workspace, const QString& key) const;
    // The installed copy's icon, else the fallback "apps/<id>.png" among the
    // given resources, else an empty image.
    QImage icon(const Workspace& workspace, const QString& resourcesFolder) const;
};

size_t qHash(const Varn& varn, size_t seed = 0);
