#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <optional>

// Strict reading of the sibling apps' JSON index files: exact JSON types, a
// null counts as absent, a wrong type or a missing required key makes the
// whole file unreadable.
namespace ProjectFile {

// The entries of a folder whose names end with the ending (exact case), in the
// order the file system lists them. Subfolders are not entered.
QStringList files(const QString& folder, const QString& ending);

// The file's JSON object, or nothing when it can't be read or isn't one.
std::optional<nlohmann::json> readObject(const QString& path);

// A field's value: nothing when absent or null; throws Unreadable on a wrong type.
struct Unreadable {};
std::optional<QString> string(const nlohmann::json& object, const char* key);
// The same, as the file's own UTF-8 bytes, without a copy.
const std::string* utf8(const nlohmann::json& object, const char* key);
std::optional<double> number(const nlohmann::json& object, const char* key);
std::optional<qint64> integer(const nlohmann::json& object, const char* key);
const nlohmann::json* object(const nlohmann::json& object, const char* key);
// A required field: throws Unreadable when absent.
QString requiredString(const nlohmann::json& object, const char* key);
double requiredNumber(const nlohmann::json& object, const char* key);

} // namespace ProjectFile
