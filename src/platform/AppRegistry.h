#pragma once

#include "platform/Result.h"

// The system's registry of applications: makes a bundle known at its
// location (its URL schemes included), replacing what was registered for it.
class AppRegistry {
public:
    virtual ~AppRegistry() = default;
    virtual Result<void> registerBundle(const QString& bundlePath) const = 0;
    // Whether the registry names the bundle at this location already.
    virtual bool isRegistered(const QString& bundlePath) const = 0;
};
