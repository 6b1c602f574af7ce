#pragma once

#include "platform/Places.h"

#include <QImage>
#include <QStringList>
#include <QUrl>

#include <optional>

// The desktop's knowledge of installed applications, and the way to start them.
class Workspace {
public:
    virtual ~Workspace() = default;

    virtual const Places& places() const = 0;

    // Locations of every application the system knows under the bundle
    // identifier, in the system's order.
    virtual QStringList applications(const QString& bundleID) const = 0;

    // The icon the desktop shows for the app at the location; null when it has none.
    virtual QImage icon(const QString& bundlePath) const = 0;

    // Starts the app at the location, handing it the URL when one is given.
    // Returns whether the app could be started; the outcome is not waited for.
    virtual bool open(const QString& bundlePath, const std::optional<QUrl>& url = std::nullopt) const = 0;
};
