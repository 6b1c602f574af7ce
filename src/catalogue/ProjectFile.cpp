/*
 * Lists a folder's entries by name ending, and parses one JSON file at a time into an object whose
 * fields are then taken out by type. A reader reuses one parser and one growing buffer for each
 * file, so views and objects from one file must be copied out before the next read. Opening,
 * loading and parsing fail quietly with nothing; the getters instead throw on a wrong type, so
 * their callers need a catch around them.
 */
#include "catalogue/ProjectFile.h"

#include "platform/RegularFile.h"

#include <QDirIterator>

using simdjson::dom::element;
using simdjson::dom::element_type;

namespace {

// Index files are small even with an embedded thumbnail.
constexpr qint64 maxFileSize = 64 * 1024 * 1024;

// The one lookup behind the getters: a failed lookup and a null both end as nothing, which leaves
// a value of the wrong type as their only reason to throw.
std::optional<element> field(const ProjectFile::Object& object, const char* key)
{
    element value;
    if (object.at_key(key).get(value) != simdjson::SUCCESS || value.is_null())
        return std::nullopt;
    return value;
}

} // namespace

QStringList ProjectFile::files(const QString& folder, const QString& ending)
{
    QStringList found;
    // System also lists broken links and special files, so a matching name is no promise of a
    // readable file; read sorts that out.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName().endsWith(ending, Qt::CaseSensitive))
            found.append(path);
    }
    return found;
}

std::optional<ProjectFile::Object> ProjectFile::read(const QString& path, std::optional<FileStamp>* stamp)
{
    // Others write these folders: a FIFO or a device under the name is left out.
    auto file = RegularFile::open(path);
    if (!file)
        return std::nullopt;
    // Taken from the open descriptor, not the path: it describes the very file being read, even
    // when another has since taken its name.
    const auto opened = FileStamp::of(file->descriptor());
    // Handed out before the size and the JSON are checked, so a caller can remember an unreadable
    // file under its stamp too. When the open fails it is left as it was.
    if (stamp)
        *stamp = opened;
    if (!opened)
        return std::nullopt;
    const qint64 size = opened->size;
    if (size > maxFileSize)
        return std::nullopt;
    // The parser reads a little past the end of its input: keep that padding
    // in our own reused buffer instead of letting it copy every file.
    if (m_buffer.size() < size + qint64(simdjson::SIMDJSON_PADDING))
        m_buffer.resize(size + qint64(simdjson::SIMDJSON_PADDING));
    if (!file->readExactly(m_buffer.data(), size))
        return std::nullopt;

    // The buffer never shrinks and may still hold the tail of a longer file, hence the explicit
    // size.
    element document;
    Object object;
    if (m_parser.parse(m_buffer.constData(), size_t(size), false).get(document) != simdjson::SUCCESS
        || document.get_object().get(object) != simdjson::SUCCESS)
        return std::nullopt;
    return object;
}

std::optional<std::string_view> ProjectFile::string(const Object& object, const char* key)
{
    const auto value = field(object, key);
    if (!value)
        return std::nullopt;
    std::string_view text;
    if (value->get_string().get(text) != simdjson::SUCCESS)
        throw Unreadable{};
    return text;
}

std::optional<double> ProjectFile::number(const Object& object, const char* key)
{
    const auto value = field(object, key);
    if (!value)
        return std::nullopt;
    double number = 0;
    // Whole numbers are accepted here as well: 120 reads as 120.0.
    if (value->get_double().get(number) != simdjson::SUCCESS)
        throw Unreadable{};
    return number;
}

std::optional<qint64> ProjectFile::integer(const Object& object, const char* key)
{
    const auto value = field(object, key);
    if (!value)
        return std::nullopt;
    int64_t number = 0;
    // No conversion from a double: 3 passes, 3.0 throws.
    if (value->type() != element_type::INT64 || value->get_int64().get(number) != simdjson::SUCCESS)
        throw Unreadable{};
    return number;
}

std::optional<ProjectFile::Object> ProjectFile::object(const Object& parent, const char* key)
{
    const auto value = field(parent, key);
    if (!value)
        return std::nullopt;
    Object object;
    if (value->get_object().get(object) != simdjson::SUCCESS)
        throw Unreadable{};
    return object;
}

std::string_view ProjectFile::requiredString(const Object& object, const char* key)
{
    const auto value = string(object, key);
    if (!value)
        throw Unreadable{};
    return *value;
}

double ProjectFile::requiredNumber(const Object& object, const char* key)
{
    const auto value = number(object, key);
    if (!value)
        throw Unreadable{};
    return *value;
}
