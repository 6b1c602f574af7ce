// Info.plist reading of any bytes (XML, binary, or neither): nothing, or a
// dictionary whose typed look-ups answer without fault.

#include "FuzzSupport.h"

#include "platform/BundleInfo.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto info = BundleInfo::fromData(bytes);
    if (!info)
        return 0;
    for (const auto& value : {info->identifier(), info->version(), info->build(), info->executable()})
        if (value)
            Fuzz::check(!value->isNull(), "a text value read as a null string");
    for (const QString& scheme : info->urlSchemes())
        Fuzz::check(!scheme.isEmpty(), "an empty URL scheme listed");
    return 0;
}
