/*
 * Builds an app bundle on disk from a QVariantMap. make() turns the map into a libplist tree
 * through the recursive toPlist(), serialises it as XML or binary and writes it to
 * Contents/Info.plist, while info() supplies a ready map for it. versionAt() goes the other way
 * and reads a bundle back through the platform's own BundleInfo.
 */
#include "BundleMaker.h"

#include "platform/BundleInfo.h"

#include <QDir>
#include <QFile>

#include <plist/plist.h>

namespace BundleMaker {

namespace {

// The caller owns the returned node. Nested nodes pass to the array or dictionary they are put in,
// so freeing the root frees the whole tree.
plist_t toPlist(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return plist_new_string(value.toString().toUtf8().constData());
    case QMetaType::Bool:
        return plist_new_bool(value.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
        return plist_new_uint(uint64_t(value.toLongLong()));
    case QMetaType::Double:
        return plist_new_real(value.toDouble());
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        plist_t array = plist_new_array();
        for (const QVariant& item : value.toList())
            plist_array_append_item(array, toPlist(item));
        return array;
    }
    // Whatever type isn't listed above ends here too; a value that isn't a map converts to an
    // empty one and gives an empty dictionary.
    default: {
        plist_t dict = plist_new_dict();
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            plist_dict_set_item(dict, it.key().toUtf8().constData(), toPlist(it.value()));
        return dict;
    }
    }
}

} // namespace

QString make(const QString& folder, const QString& name, const QVariantMap& info, Format format)
{
    const QString bundle = folder + QLatin1Char('/') + name + QStringLiteral(".app");
    QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS"));
    plist_t root = toPlist(info);
    char* data = nullptr;
    uint32_t length = 0;
    if (format == Format::Xml)
        plist_to_xml(root, &data, &length);
    else
        plist_to_bin(root, &data, &length);
    QFile file(bundle + QStringLiteral("/Contents/Info.plist"));
    if (file.open(QIODevice::WriteOnly))
        file.write(data, length);
    // libplist allocated this buffer, so it is released apart from the tree.
    free(data);
    plist_free(root);
    return bundle;
}

QVariantMap info(const QString& bundleID, const QString& version, const QString& build)
{
    return {{QStringLiteral("CFBundleIdentifier"), bundleID},
            {QStringLiteral("CFBundleShortVersionString"), version},
            {QStringLiteral("CFBundleVersion"), build},
            {QStringLiteral("CFBundleExecutable"), QStringLiteral("run")}};
}

} // namespace BundleMaker

std::optional<QString> BundleMaker::versionAt(const QString& bundle)
{
    const auto info = BundleInfo::read(bundle);
    // Empty both when the plist can't be read and when it gives no version.
    return info ? info->version() : std::nullopt;
}
