#pragma once

#include "platform/Workspace.h"

// Applications on Linux are bundles in the Applications folders (subfolders
// included, never inside another bundle) plus those registered through a
// desktop entry; each is confirmed by its own Info.plist.
class LinuxWorkspace final : public Workspace {
public:
    explicit LinuxWorkspace(Places places) : m_places(std::move(places)) {}

    const Places& places() const override { return m_places; }
    QStringList applications(const QString& bundleID) const override;
    QImage icon(const QString& bundlePath) const override;
    bool open(const QString& bundlePath, const std::optional<QUrl>& url) const override;

private:
    Places m_places;
};
