/*
 * Stands in for the app registry with a list in memory: registering always succeeds, and a path
 * counts as registered once it was passed in.
 */
#pragma once

#include "platform/AppRegistry.h"

#include <QStringList>

// Records what was registered; knows what it registered.
class FakeAppRegistry final : public AppRegistry {
public:
    mutable QStringList registered;

    Result<void> registerBundle(const QString& bundlePath) const override
    {
        registered.append(bundlePath);
        return {};
    }

    bool isRegistered(const QString& bundlePath) const override { return registered.contains(bundlePath); }
};
