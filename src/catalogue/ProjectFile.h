#pragma once

#include "catalogue/FileStamp.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <simdjson.h>

#include <optional>
#include <string_view>

// Strict reading of the sibling apps' JSON index files: exact JSON types, a
// null counts as absent, a wrong type or a missing required key makes the
// whole file unreadable (the readers throw Unreadable, caught per file).
//
// simdjson rather than a tree-building parser: night files embed their
// thumbnail as a long Base64 string, and every activation of the window reads
// thousands of them.
class ProjectFile {
public:
    struct Unreadable {};
    using Object = simdjson::dom::object;

    // The entries of a folder whose names end with the ending (exact case), in
    // the order the file system lists them. Subfolders are not entered.
    static QStringList files(const QString& folder, const QString& ending);

    // The file's JSON object, or nothing when it can't be read or isn't one.
    // Valid until the next read. The stamp, when asked for, is the file's as
    // it was opened, before the read: a file that changes while it is read
    // then differs from it next time.
    std::optional<Object> read(const QString& path, std::optional<FileStamp>* stamp = nullptr);

    // A field's value: nothing when absent or null.
    static std::optional<std::string_view> string(const Object& object, const char* key);
    static std::optional<double> number(const Object& object, const char* key);
    static std::optional<qint64> integer(const Object& object, const char* key);
    static std::optional<Object> object(const Object& object, const char* key);
    // A required field: Unreadable when absent.
    static std::string_view requiredString(const Object& object, const char* key);
    static double requiredNumber(const Object& object, const char* key);

    static QString text(std::string_view utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

private:
    simdjson::dom::parser m_parser;
    QByteArray m_buffer;
};
