#include "platform/linux/LibarchiveZip.h"

#include "platform/FileMoves.h"
#include "platform/StopPoint.h"
#include "platform/linux/OsError.h"
#include "platform/linux/SymlinkGuard.h"

#include "fennkit/SymlinkWalk.h"

#include <QFile>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Before anything is written, no name is a symlink yet.
std::optional<std::string> noLinks(const std::string&)
{
    return std::nullopt;
}

// Large reads keep the zip reader's per-call overhead out of the picture; a
// small archive gets a buffer of its own size, not 4 MiB it never fills.
size_t readBlockFor(const std::string& archivePath)
{
    constexpr size_t smallest = 64 * 1024;
    constexpr size_t largest = 4 * 1024 * 1024;
    struct stat status {};
    if (::stat(archivePath.c_str(), &status) != 0 || status.st_size < 0)
        return largest;
    return std::clamp(size_t(status.st_size), smallest, largest);
}

// The tool's name stays in the messages: the updater reports "ditto".
PlatformError failure(const std::string& reason)
{
    return {QStringLiteral("ditto: ") + QString::fromStdString(reason)};
}

struct ReaderFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriterFree {
    void operator()(archive* a) const { archive_write_free(a); }
};

// The entry's name as stored, independent of the process's locale.
std::string nameOf(archive_entry* entry)
{
    if (const char* utf8 = archive_entry_pathname_utf8(entry))
        return utf8;
    const char* raw = archive_entry_pathname(entry);
    return raw ? raw : "";
}

std::string targetOf(archive_entry* entry)
{
    if (const char* utf8 = archive_entry_symlink_utf8(entry))
        return utf8;
    const char* raw = archive_entry_symlink(entry);
    return raw ? raw : "";
}

std::string libarchiveError(archive* a, const char* fallback)
{
    const char* text = archive_error_string(a);
    return text ? text : fallback;
}

class Expansion {
public:
    Expansion(std::string root, const ExpansionLimits& limits) : m_root(std::move(root)), m_limits(limits) {}

    // Whether the archive expanded fully and safely; otherwise the reason.
    Result<void> run(const std::string& archivePath)
    {
        std::unique_ptr<archive, ReaderFree> reader(archive_read_new());
        std::unique_ptr<archive, WriterFree> writer(archive_write_disk_new());
        if (!reader || !writer)
            return failure("out of memory");
        archive_read_support_format_zip(reader.get());
        // Modes and times as the maker packed them; never owners (that needs
        // root and would hand files to whoever the archive names). Our own
        // checks come first; libarchive's guards stay on behind them.
        archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME
                                                         | ARCHIVE_EXTRACT_SECURE_SYMLINKS
                                                         | ARCHIVE_EXTRACT_SECURE_NODOTDOT
                                                         | ARCHIVE_EXTRACT_NO_OVERWRITE);
        if (archive_read_open_filename(reader.get(), archivePath.c_str(), readBlockFor(archivePath)) != ARCHIVE_OK)
            return failure(libarchiveError(reader.get(), "the archive can't be opened"));

        archive_entry* entry = nullptr;
        for (;;) {
            const int status = archive_read_next_header(reader.get(), &entry);
            if (status == ARCHIVE_EOF)
                break;
            if (status != ARCHIVE_OK)
                return failure(libarchiveError(reader.get(), "the archive is damaged"));
            if (++m_entries > m_limits.entries)
                return failure("refused the archive: it holds more than " + std::to_string(m_limits.entries)
                               + " entries");
            const std::string name = nameOf(entry); // as the archive has it, before place() rewrites it
            bool skip = false;
            if (Result<void> placed = place(entry, skip); !placed)
                return placed;
            if (skip)
                continue;
            if (archive_write_header(writer.get(), entry) != ARCHIVE_OK)
                return failure(libarchiveError(writer.get(), "an entry can't be written"));
            if (archive_entry_filetype(entry) == AE_IFREG) {
                if (Result<void> copied = copyData(reader.get(), writer.get(), name); !copied)
                    return copied;
            }
            if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
                return failure(libarchiveError(writer.get(), "an entry can't be finished"));
            StopPoint::reach("expanding");
        }
        // Folder modes and times are applied here, after their contents.
        if (archive_write_close(writer.get()) != ARCHIVE_OK)
            return failure(libarchiveError(writer.get(), "the expansion can't be finished"));

        // Each symlink alone may stay inside while a chain of them leaves:
        // follow every one through what is now on disk.
        for (const std::string& link : m_symlinks) {
            if (!SymlinkGuard::staysInside(m_root, link))
                return failure("refused the symlink " + link + ": it leads outside the destination");
        }
        return {};
    }

private:
    // Checks the entry and points it below the destination: fine when it may be
    // written (or skipped, for the destination itself); otherwise the reason
    // for refusing the archive.
    Result<void> place(archive_entry* entry, bool& skip)
    {
        const std::string name = nameOf(entry);
        if (name.empty())
            return failure("refused an entry without a name");
        if (name.front() == '/')
            return failure("refused the absolute name " + name);
        const auto parts = SymlinkWalk::components(name);
        for (const std::string& part : parts) {
            if (part == "..")
                return failure("refused the name " + name + ": it climbs out of the destination");
        }
        if (archive_entry_hardlink(entry) || archive_entry_hardlink_utf8(entry))
            return failure("refused the hard link " + name);

        const auto type = archive_entry_filetype(entry);
        if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
            return failure("refused the special file " + name);
        if (type == AE_IFLNK) {
            const std::string target = targetOf(entry);
            if (target.empty() || target.front() == '/')
                return failure("refused the symlink " + name + ": its target " + target + " is absolute or empty");
            // Counted by name alone here; the chains through other links once all is on disk.
            if (SymlinkWalk::follow(name, target, noLinks) != SymlinkWalk::Reach::inside)
                return failure("refused the symlink " + name + ": its target " + target + " leaves the destination");
        }
        if (parts.empty()) {
            skip = true;
            return {};
        }
        if (parts.size() > size_t(m_limits.depth))
            return failure("refused the name " + name + ": it lies more than " + std::to_string(m_limits.depth)
                           + " folders deep");

        std::string relative;
        for (const std::string& part : parts)
            relative += (relative.empty() ? "" : "/") + part;
        if (type == AE_IFLNK)
            m_symlinks.push_back(relative);
        // Absolute from the resolved destination: libarchive writes relative to
        // the working folder, which is process-wide and not ours to change.
        archive_entry_set_pathname(entry, (m_root + "/" + relative).c_str());
        if (type == AE_IFLNK)
            archive_entry_set_symlink(entry, targetOf(entry).c_str()); // the stored bytes, whatever the locale
        // No set-user or set-group ID from a download.
        archive_entry_set_perm(entry, archive_entry_perm(entry) & ~mode_t(S_ISUID | S_ISGID));
        return {};
    }

    // The sizes the archive declares are not trusted: the bytes are counted
    // as they come out, and the expansion stops at the first past the bound.
    Result<void> copyData(archive* reader, archive* writer, const std::string& name)
    {
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        for (;;) {
            const int status = archive_read_data_block(reader, &block, &size, &offset);
            if (status == ARCHIVE_EOF)
                return {};
            if (status != ARCHIVE_OK)
                return failure(libarchiveError(reader, "an entry's data is damaged"));
            m_bytes += la_int64_t(size);
            if (m_bytes > m_limits.bytes)
                return failure("refused the archive at " + name + ": its files hold more than "
                               + std::to_string(m_limits.bytes) + " bytes, far more than its listed size");
            if (archive_write_data_block(writer, block, size, offset) != ARCHIVE_OK)
                return failure(libarchiveError(writer, "an entry's data can't be written"));
        }
    }

    std::string m_root;
    ExpansionLimits m_limits;
    qint64 m_entries = 0;
    qint64 m_bytes = 0;
    std::vector<std::string> m_symlinks;
};

} // namespace

Result<void> LibarchiveZip::expand(const QString& archive, const QString& destination) const
{
    return expand(archive, destination, ExpansionLimits());
}

Result<void> LibarchiveZip::expand(const QString& archive, const QString& destination,
                                   const ExpansionLimits& limits) const
{
    const QByteArray folder = QFile::encodeName(destination);
    struct stat existing {};
    const bool created = lstat(folder.constData(), &existing) != 0;
    if (created && mkdir(folder.constData(), 0700) != 0)
        return failure("the destination can't be created: " + OsError::text(errno).toStdString());
    char resolved[PATH_MAX];
    if (!realpath(folder.constData(), resolved))
        return failure("the destination can't be resolved: " + OsError::text(errno).toStdString());

    Expansion expansion(resolved, limits);
    Result<void> expanded = expansion.run(QFile::encodeName(archive).toStdString());
    // A refused archive leaves nothing half-expanded behind.
    if (!expanded && created)
        FileMoves::remove(destination);
    return expanded;
}
