#include "platform/BundleInfo.h"

#include "platform/RegularFile.h"

#include "fennkit/PropertyList.h"

#include <string_view>

QString BundleInfo::plistPath(const QString& bundlePath)
{
    return bundlePath + QStringLiteral("/Contents/Info.plist");
}

std::optional<BundleInfo> BundleInfo::read(const QString& bundlePath)
{
    // A bundle may sit in a folder others can write: only a regular file is
    // read (a FIFO named Info.plist would stall the open), and only what it
    // holds, not the bound, which would make an 8 MB buffer for every few-kB plist.
    const auto data = RegularFile::read(plistPath(bundlePath), qint64(PropertyList::maximumSize));
    if (!data)
        return std::nullopt;
    return fromData(*data);
}

std::optional<BundleInfo> BundleInfo::fromData(const QByteArray& data)
{
    auto values = PropertyList::parse(std::string_view(data.constData(), std::size_t(data.size())));
    if (!values)
        return std::nullopt;
    return BundleInfo(std::move(*values));
}

std::optional<QString> BundleInfo::string(const QString& key) const
{
    const auto value = m_values.string(key.toStdString());
    if (!value)
        return std::nullopt;
    return QString::fromStdString(*value);
}

QStringList BundleInfo::urlSchemes() const
{
    QStringList schemes;
    const PlistValue* types = m_values.find("CFBundleURLTypes");
    if (!types || types->kind != PlistValue::Kind::array)
        return schemes;
    for (const PlistValue& type : types->items) {
        const PlistValue* list = type.find("CFBundleURLSchemes");
        if (!list || list->kind != PlistValue::Kind::array)
            continue;
        for (const PlistValue& scheme : list->items) {
            if (scheme.kind == PlistValue::Kind::text && !scheme.text.empty())
                schemes.append(QString::fromStdString(scheme.text));
        }
    }
    return schemes;
}
