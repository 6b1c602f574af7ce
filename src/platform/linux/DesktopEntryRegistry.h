#pragma once

#include "platform/AppRegistry.h"
#include "platform/Places.h"

// The app registry on Linux: "<appSupport>/applications/<bundle ID>.desktop",
// written whole (a new file renamed over the old), which starts the bundle's
// executable with the URL, declares its URL schemes and names the bundle.
class DesktopEntryRegistry final : public AppRegistry {
public:
    // Entries go under places.appSupport.
    explicit DesktopEntryRegistry(const Places& places) : m_appSupport(places.appSupport) {}

    Result<void> registerBundle(const QString& bundlePath) const override;
    // Whether the entry for the bundle's identifier names this location.
    bool isRegistered(const QString& bundlePath) const override;

private:
    QString m_appSupport;
};
