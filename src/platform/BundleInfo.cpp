#include "platform/BundleInfo.h"

#include "platform/RegularFile.h"

#include <plist/plist.h>

#include <cstring>
#include <limits>
#include <memory>

namespace {

// Info.plist files are small; anything larger is not one.
constexpr qint64 maxPlistSize = 8 * 1024 * 1024;

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

QVariant toVariant(plist_t node, int depth)
{
    if (!node || depth > 32)
        return {};
    switch (plist_get_node_type(node)) {
    case PLIST_STRING: {
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        if (!text || length > uint64_t(std::numeric_limits<int>::max()))
            return {};
        return QString::fromUtf8(text, qsizetype(length));
    }
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return bool(value);
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return QVariant::fromValue<qulonglong>(value);
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return value;
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t size = plist_array_get_size(node);
        for (uint32_t i = 0; i < size; ++i)
            list.append(toVariant(plist_array_get_item(node, i), depth + 1));
        return list;
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, it, &key, &value);
            if (!key)
                break;
            map.insert(QString::fromUtf8(key), toVariant(value, depth + 1));
            free(key);
        }
        free(it);
        return map;
    }
    default:
        return {};
    }
}

// libplist aborts the whole process (an assertion) when asked for a key whose
// text holds a NUL byte, which a binary plist can carry in UTF-16. Its XML form
// writes such bytes as they are, so a document whose XML form has one is
// refused before any key is read; no real Info.plist holds a NUL.
bool holdsNul(plist_t root)
{
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    const bool found = !xml || std::memchr(xml, 0, length) != nullptr;
    plist_to_xml_free(xml);
    return found;
}

} // namespace

QString BundleInfo::plistPath(const QString& bundlePath)
{
    return bundlePath + QStringLiteral("/Contents/Info.plist");
}

std::optional<BundleInfo> BundleInfo::read(const QString& bundlePath)
{
    // A bundle may sit in a folder others can write: only a regular file is
    // read (a FIFO named Info.plist would stall the open), and only what it
    // holds, not the bound, which would make an 8 MB buffer for every few-kB plist.
    const auto data = RegularFile::read(plistPath(bundlePath), maxPlistSize);
    if (!data)
        return std::nullopt;
    return fromData(*data);
}

std::optional<BundleInfo> BundleInfo::fromData(const QByteArray& data)
{
    if (data.isEmpty() || data.size() > maxPlistSize)
        return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(data.constData(), uint32_t(data.size()), &root);
    const PlistPtr owner(root);
    if (!root || plist_get_node_type(root) != PLIST_DICT || holdsNul(root))
        return std::nullopt;
    return BundleInfo(toVariant(root, 0).toMap());
}

std::optional<QString> BundleInfo::string(const QString& key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.cend() || it->typeId() != QMetaType::QString)
        return std::nullopt;
    return it->toString();
}

QStringList BundleInfo::urlSchemes() const
{
    QStringList schemes;
    for (const QVariant& type : m_values.value(QStringLiteral("CFBundleURLTypes")).toList()) {
        for (const QVariant& scheme : type.toMap().value(QStringLiteral("CFBundleURLSchemes")).toList()) {
            if (scheme.typeId() == QMetaType::QString && !scheme.toString().isEmpty())
                schemes.append(scheme.toString());
        }
    }
    return schemes;
}
