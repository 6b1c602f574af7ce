#include "Plist.h"

#include <QFile>
#include <QSaveFile>

#include <plist/plist.h>

#include <cstdlib>
#include <memory>

namespace Plist {

namespace {

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

plist_t node(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return plist_new_string(value.toString().toUtf8().constData());
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        plist_t array = plist_new_array();
        for (const QVariant& item : value.toList()) {
            plist_t child = node(item);
            if (!child) {
                plist_free(array);
                return nullptr;
            }
            plist_array_append_item(array, child);
        }
        return array;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        plist_t dict = plist_new_dict();
        for (auto it = map.begin(); it != map.end(); ++it) {
            plist_t child = node(it.value());
            if (!child) {
                plist_free(dict);
                return nullptr;
            }
            plist_dict_set_item(dict, it.key().toUtf8().constData(), child);
        }
        return dict;
    }
    default:
        return nullptr;
    }
}

QByteArray toXml(plist_t root)
{
    char* text = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &text, &length);
    const QByteArray bytes(text, qsizetype(length));
    std::free(text);
    return bytes;
}

PlistPtr load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray bytes = file.read(8 * 1024 * 1024);
    plist_t root = nullptr;
    plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &root);
    PlistPtr owned(root);
    if (!root || plist_get_node_type(root) != PLIST_DICT)
        return nullptr;
    return owned;
}

} // namespace

QByteArray xml(const QVariantMap& map)
{
    const PlistPtr root(node(map));
    return root ? toXml(root.get()) : QByteArray();
}

std::optional<QVariantMap> readStrings(const QString& path)
{
    const PlistPtr root = load(path);
    if (!root)
        return std::nullopt;
    QVariantMap strings;
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(root.get(), &it);
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(root.get(), it, &key, &value);
        if (!key)
            break;
        if (plist_get_node_type(value) == PLIST_STRING) {
            char* text = nullptr;
            plist_get_string_val(value, &text);
            strings.insert(QString::fromUtf8(key), QString::fromUtf8(text));
            std::free(text);
        }
        std::free(key);
    }
    std::free(it);
    return strings;
}

bool setStrings(const QString& path, const QVariantMap& values)
{
    const PlistPtr root = load(path);
    if (!root)
        return false;
    for (auto it = values.begin(); it != values.end(); ++it)
        plist_dict_set_item(root.get(), it.key().toUtf8().constData(),
                            plist_new_string(it.value().toString().toUtf8().constData()));
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(toXml(root.get())) >= 0 && file.commit();
}

} // namespace Plist
