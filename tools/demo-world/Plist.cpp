/*
 * Converts Qt variants to fennkit's PlistValue tree and writes it as property list text, either as
 * fresh bytes or as an edit of a file on disk. Both public functions end in PropertyList::write;
 * only the first converts nested values, while the second sets strings at the top level of a
 * parsed file.
 */
#include "Plist.h"

#include "platform/RegularFile.h"

#include "fennkit/PropertyList.h"

#include <QSaveFile>

namespace Plist {

namespace {

// Recurses into lists and maps. One unsupported value at any depth, such as a number or a bool,
// makes the whole conversion fail rather than drop that entry.
std::optional<PlistValue> valueOf(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return PlistValue::ofText(value.toString().toStdString());
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        PlistValue array = PlistValue::of(PlistValue::Kind::array);
        for (const QVariant& item : value.toList()) {
            auto child = valueOf(item);
            if (!child)
                return std::nullopt;
            array.items.push_back(std::move(*child));
        }
        return array;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        PlistValue dictionary = PlistValue::of(PlistValue::Kind::dictionary);
        for (auto it = map.begin(); it != map.end(); ++it) {
            auto child = valueOf(it.value());
            if (!child)
                return std::nullopt;
            dictionary.set(it.key().toStdString(), std::move(*child));
        }
        return dictionary;
    }
    default:
        return std::nullopt;
    }
}

} // namespace

QByteArray xml(const QVariantMap& map)
{
    const auto root = valueOf(map);
    return root ? QByteArray::fromStdString(PropertyList::write(*root)) : QByteArray();
}

bool setStrings(const QString& path, const QVariantMap& values)
{
    const auto data = RegularFile::read(path, qint64(PropertyList::maximumSize));
    auto root = data ? PropertyList::parse(std::string_view(data->constData(), std::size_t(data->size()))) : std::nullopt;
    if (!root)
        return false;
    // Values are forced to text here, so the number 5 is stored as the string "5", where xml would
    // refuse it.
    for (auto it = values.begin(); it != values.end(); ++it)
        root->set(it.key().toStdString(), PlistValue::ofText(it.value().toString().toStdString()));
    const QByteArray bytes = QByteArray::fromStdString(PropertyList::write(*root));
    // QSaveFile replaces the target only on commit, so a failed write leaves the old file as it
    // was.
    QSaveFile file(path);
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace Plist
