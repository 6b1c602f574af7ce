#include "app/SelfRegistration.h"

#include "platform/AppRegistry.h"

#include <QtConcurrent/QtConcurrentRun>

namespace SelfRegistration {

QFuture<bool> ensure(const AppRegistry& registry, const std::optional<QString>& bundle)
{
    if (!bundle)
        return QtFuture::makeReadyFuture(false);
    return QtConcurrent::run([&registry, path = *bundle] {
        // Asked first: a launch that finds itself registered changes nothing.
        if (registry.isRegistered(path))
            return false;
        return registry.registerBundle(path).ok();
    });
}

} // namespace SelfRegistration
