/*
 * Forwards each call to one shared ReleaseRunner, so lastError() asks the same object that ran the
 * keygen, seal, pack or sign call before it.
 */
#include "FennRelease.h"

#include "ReleaseRunner.h"

namespace FennRelease {

namespace {

ReleaseRunner& runner()
{
    // Built on the first call, not at program start.
    static ReleaseRunner tool;
    return tool;
}

} // namespace

bool keygen(const QString& keyFile)
{
    return runner().keygen(keyFile);
}

bool seal(const QString& bundle, const QString& keyFile)
{
    return runner().seal(bundle, keyFile);
}

std::optional<QJsonObject> pack(const QString& bundle, const QString& url, int minMacOS, const QString& zip)
{
    return runner().pack(bundle, url, minMacOS, zip);
}

bool sign(const QString& manifest, const QString& keyFile)
{
    return runner().sign(manifest, keyFile);
}

QString lastError()
{
    return runner().error();
}

} // namespace FennRelease
