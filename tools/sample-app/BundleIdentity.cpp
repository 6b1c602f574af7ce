#include "BundleIdentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <plist/plist.h>

#include <cstdlib>
#include <memory>

namespace {

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

QString text(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return {};
    char* value = nullptr;
    plist_get_string_val(node, &value);
    const QString result = QString::fromUtf8(value);
    std::free(value);
    return result;
}

QString firstScheme(plist_t info)
{
    plist_t types = plist_dict_get_item(info, "CFBundleURLTypes");
    if (!types || plist_get_node_type(types) != PLIST_ARRAY || plist_array_get_size(types) == 0)
        return {};
    plist_t type = plist_array_get_item(types, 0);
    plist_t schemes = type && plist_get_node_type(type) == PLIST_DICT ? plist_dict_get_item(type, "CFBundleURLSchemes")
                                                                      : nullptr;
    if (!schemes || plist_get_node_type(schemes) != PLIST_ARRAY || plist_array_get_size(schemes) == 0)
        return {};
    return text(plist_array_get_item(schemes, 0));
}

} // namespace

BundleIdentity BundleIdentity::ofExecutable(const QString& executablePath)
{
    BundleIdentity identity;
    identity.name = QStringLiteral("Sample");
    identity.accent = QColor(0x9A, 0x9A, 0x9A);

    // <bundle>/Contents/MacOS/<exe>
    QDir folder = QFileInfo(executablePath).absoluteDir();
    if (!folder.cdUp() || !folder.cdUp())
        return identity;
    QFile file(folder.filePath(QStringLiteral("Contents/Info.plist")));
    if (!file.open(QIODevice::ReadOnly))
        return identity;
    const QByteArray bytes = file.read(1024 * 1024);
    plist_t root = nullptr;
    plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &root);
    const PlistPtr info(root);
    if (!root || plist_get_node_type(root) != PLIST_DICT)
        return identity;

    identity.bundlePath = folder.absolutePath();
    identity.identifier = text(plist_dict_get_item(root, "CFBundleIdentifier"));
    identity.version = text(plist_dict_get_item(root, "CFBundleShortVersionString"));
    identity.build = text(plist_dict_get_item(root, "CFBundleVersion"));
    identity.iconFile = text(plist_dict_get_item(root, "CFBundleIconFile"));
    identity.scheme = firstScheme(root);
    if (const QString name = text(plist_dict_get_item(root, "CFBundleName")); !name.isEmpty())
        identity.name = name;
    if (const QColor accent = QColor::fromString(text(plist_dict_get_item(root, "SampleAccentColor")));
        accent.isValid())
        identity.accent = accent;
    return identity;
}
