#pragma once

#include "platform/Workspace.h"

#include <QHash>

// A workspace whose answers the test sets, and which records what it opened.
class FakeWorkspace final : public Workspace {
public:
    struct Opened {
        QString bundlePath;
        std::optional<QUrl> url;
        bool operator==(const Opened&) const = default;
    };

    explicit FakeWorkspace(Places places = {.home = QStringLiteral("/home/anna"),
                                            .applications = QStringLiteral("/Applications"),
                                            .appSupport = QStringLiteral("/home/anna/.local/share"),
                                            .temp = QStringLiteral("/tmp")})
        : m_places(std::move(places))
    {
    }

    QHash<QString, QStringList> locations; // by bundle identifier
    QHash<QString, QImage> icons;          // by bundle path; set before the icons are asked for
    mutable QList<Opened> opened;

    const Places& places() const override { return m_places; }
    QStringList applications(const QString& bundleID) const override { return locations.value(bundleID); }
    QImage icon(const QString& bundlePath) const override { return icons.value(bundlePath); }
    bool open(const QString& bundlePath, const std::optional<QUrl>& url) const override
    {
        opened.append({bundlePath, url});
        return true;
    }

private:
    Places m_places;
};
