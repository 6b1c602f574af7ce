#include "catalogue/ProjectFile.h"

#include <QDirIterator>
#include <QFile>

#include <nlohmann/json.hpp>

#include <limits>

using nlohmann::json;

namespace ProjectFile {

namespace {

// Index files are small even with an embedded thumbnail.
constexpr qint64 maxFileSize = 64 * 1024 * 1024;

const json* field(const json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

} // namespace

QStringList files(const QString& folder, const QString& ending)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName().endsWith(ending, Qt::CaseSensitive))
            found.append(path);
    }
    return found;
}

std::optional<json> readObject(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxFileSize)
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    json value = json::parse(bytes.cbegin(), bytes.cend(), nullptr, /*allow_exceptions=*/false);
    if (!value.is_object())
        return std::nullopt;
    return value;
}

const std::string* utf8(const json& object, const char* key)
{
    const json* value = field(object, key);
    if (!value)
        return nullptr;
    if (!value->is_string())
        throw Unreadable{};
    return &value->get_ref<const std::string&>();
}

std::optional<QString> string(const json& object, const char* key)
{
    const std::string* value = utf8(object, key);
    if (!value)
        return std::nullopt;
    return QString::fromStdString(*value);
}

std::optional<double> number(const json& object, const char* key)
{
    const json* value = field(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_number())
        throw Unreadable{};
    return value->get<double>();
}

std::optional<qint64> integer(const json& object, const char* key)
{
    const json* value = field(object, key);
    if (!value)
        return std::nullopt;
    if (value->is_number_integer() && !value->is_number_unsigned())
        return value->get<qint64>();
    if (value->is_number_unsigned() && value->get<quint64>() <= quint64(std::numeric_limits<qint64>::max()))
        return qint64(value->get<quint64>());
    throw Unreadable{};
}

const json* object(const json& parent, const char* key)
{
    const json* value = field(parent, key);
    if (value && !value->is_object())
        throw Unreadable{};
    return value;
}

QString requiredString(const json& object, const char* key)
{
    auto value = string(object, key);
    if (!value)
        throw Unreadable{};
    return *value;
}

double requiredNumber(const json& object, const char* key)
{
    auto value = number(object, key);
    if (!value)
        throw Unreadable{};
    return *value;
}

} // namespace ProjectFile
