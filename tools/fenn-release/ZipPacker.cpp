/*
 * Streams a bundle tree into one deflated zip through libarchive. BundleTree::walk hands each node
 * to addNode, which writes an entry header and then, for a regular file, the bytes read from the
 * node's descriptor. One buffer serves the whole walk, so memory use does not grow with file size.
 * Failures reported by libarchive become ToolError in check, while system errors are translated in
 * pack.
 */
#include "ZipPacker.h"

#include "ToolError.h"
#include "fennkit/BundleTree.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <system_error>
#include <vector>

namespace {

constexpr std::size_t chunkSize = 1024 * 1024;

struct ArchiveFree {
    void operator()(archive* zip) const { archive_write_free(zip); }
};
struct EntryFree {
    void operator()(archive_entry* entry) const { archive_entry_free(entry); }
};

// Lets warnings through: ARCHIVE_WARN (-20) passes, ARCHIVE_FAILED (-25) and ARCHIVE_FATAL (-30)
// throw.
void check(archive* zip, int status, const std::string& what)
{
    if (status < ARCHIVE_WARN) {
        const char* message = archive_error_string(zip);
        throw ToolError("cannot zip " + what + ": " + (message ? message : "unknown error"));
    }
}

void addNode(archive* zip, const BundleTree::Node& node, const std::string& top, std::vector<char>& buffer)
{
    // The walk's root is ".", so with top "Demo.app" it becomes "Demo.app", and
    // "Contents/Info.plist" becomes "Demo.app/Contents/Info.plist".
    const std::string name = node.path == "." ? top : top + "/" + std::string(node.path);
    const std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());
    archive_entry_set_pathname(entry.get(), name.c_str());
    archive_entry_set_mtime(entry.get(), node.modified, 0);
    switch (node.type) {
    case BundleTree::Type::directory:
        archive_entry_set_filetype(entry.get(), AE_IFDIR);
        break;
    case BundleTree::Type::file:
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_size(entry.get(), node.size);
        break;
    case BundleTree::Type::symlink:
        archive_entry_set_filetype(entry.get(), AE_IFLNK);
        archive_entry_set_symlink(entry.get(), std::string(node.target).c_str());
        break;
    case BundleTree::Type::other:
        throw ToolError("cannot zip a special file: " + std::string(node.path));
    }
    // Replaces only the permission bits; the file type set in the switch stays.
    archive_entry_set_perm(entry.get(), node.mode);
    check(zip, archive_write_header(zip, entry.get()), name);
    if (node.type != BundleTree::Type::file)
        return;

    for (;;) {
        const ssize_t count = ::read(node.fd, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR)
            continue;
        // Thrown as system_error so that pack's first handler adds the bundle's path.
        if (count < 0)
            throw std::system_error(errno, std::generic_category(), std::string(node.path));
        if (count == 0)
            break;
        // A short write returns a non-negative count that check would accept, hence the explicit
        // ARCHIVE_FATAL.
        if (archive_write_data(zip, buffer.data(), static_cast<std::size_t>(count)) != count)
            check(zip, ARCHIVE_FATAL, name);
    }
}

} // namespace

void ZipPacker::pack(const std::filesystem::path& bundle, const std::filesystem::path& zipPath)
{
    const std::filesystem::path partial = zipPath.string() + ".partial";
    try {
        const Fd root = BundleTree::openRoot(bundle);
        const std::unique_ptr<archive, ArchiveFree> zip(archive_write_new());
        check(zip.get(), archive_write_set_format_zip(zip.get()), zipPath.string());
        check(zip.get(), archive_write_zip_set_compression_deflate(zip.get()), zipPath.string());
        check(zip.get(), archive_write_open_filename(zip.get(), partial.c_str()), zipPath.string());
        const std::string top = std::filesystem::absolute(bundle).lexically_normal().filename().string();
        std::vector<char> buffer(chunkSize);
        BundleTree::walk(
            root.get(), [&](const BundleTree::Node& node) { addNode(zip.get(), node, top, buffer); },
            BundleTree::Files::opened);
        // Closing writes the zip's central directory, so it must succeed before the rename.
        // Leaving it to ArchiveFree would lose the status.
        check(zip.get(), archive_write_close(zip.get()), zipPath.string());
        std::filesystem::rename(partial, zipPath);
    } catch (const std::system_error& error) {
        // Unwinding has already freed the archive here. A failed rename also arrives in this
        // handler, since filesystem_error is a system_error.
        std::filesystem::remove(partial);
        throw ToolError(std::string("cannot zip ") + bundle.string() + ": " + error.what());
    } catch (...) {
        std::filesystem::remove(partial);
        throw;
    }
}
