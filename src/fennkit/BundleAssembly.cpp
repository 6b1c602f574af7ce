/*
 * Builds a bundle folder from a seal's entries, taking file contents from an installed copy or
 * from a ZIP archive as the plan directs. Files are written through descriptors relative to the
 * new root and hashed on the way, and a file whose digest differs from the seal's ends the build.
 * Failed system calls surface as std::system_error, content that does not fit as SealFailure. A
 * throw leaves the partly filled destination in place, and build() does not accept an existing
 * one.
 */
#include "fennkit/BundleAssembly.h"

#include "fennkit/BundleTree.h"
#include "fennkit/Fd.h"
#include "fennkit/Sha256Stream.h"
#include "fennkit/ZipDirectory.h"
#include "fennkit/ZipMemberData.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

namespace {

constexpr std::size_t copyPiece = 1024 * 1024;

[[noreturn]] void assemblyFailure(int error, const std::string& what)
{
    throw std::system_error(error, std::generic_category(), what);
}

void writeFully(int fd, const char* data, std::size_t size, const std::string& path)
{
    // write() may take fewer bytes than offered: if 600000 of 1048576 go out, the loop offers the
    // other 448576. An interrupted call is simply repeated.
    while (size > 0) {
        const ssize_t count = ::write(fd, data, size);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            assemblyFailure(errno, path);
        data += count;
        size -= std::size_t(count);
    }
}

// No set-user or set-group ID from a download, as the whole expansion does.
mode_t plainMode(unsigned mode)
{
    // 04755 becomes 0755; the other bits, the sticky bit among them, pass through.
    return mode_t(mode) & ~mode_t(S_ISUID | S_ISGID);
}

class Assembly {
public:
    // Keeps a reference to the plan and borrows the root descriptor, so both must outlive this
    // object.
    Assembly(const DeltaPlan& plan, const BundleAssembly::Sources& sources, int rootFd)
        : m_plan(plan), m_sources(sources), m_root(rootFd), m_buffer(copyPiece)
    {
    }

    void item(const SealEntry& entry)
    {
        switch (entry.kind) {
        case SealEntry::Kind::directory:
            // "." is the root, which build() has already made. Folders start as 0700 so that they
            // can be filled whatever mode the seal gives them. A parent must come before its
            // contents in the seal, or this fails.
            if (entry.path != "." && ::mkdirat(m_root, entry.path.c_str(), 0700) != 0)
                assemblyFailure(errno, entry.path);
            break;
        case SealEntry::Kind::symlink:
            if (::symlinkat(entry.target.c_str(), m_root, entry.path.c_str()) != 0)
                assemblyFailure(errno, entry.path);
            break;
        case SealEntry::Kind::file:
            file(entry);
            break;
        }
    }

    void bytes(const std::string& path, const std::string& content, unsigned mode)
    {
        const Fd out = create(path, mode);
        writeFully(out.get(), content.data(), content.size(), path);
    }

private:
    Fd create(const std::string& path, unsigned mode)
    {
        // O_EXCL makes a path that already exists an error, so no entry can overwrite an earlier
        // one. The final mode is set with fchmod(), which the umask does not trim; the open
        // descriptor stays writable even if that mode is read-only.
        Fd out(::openat(m_root, path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!out.valid() || ::fchmod(out.get(), plainMode(mode)) != 0)
            assemblyFailure(errno, path);
        return out;
    }

    void file(const SealEntry& entry)
    {
        const Fd out = create(entry.path, entry.mode);
        Sha256Stream digest;
        // Both sources go through this one function, so the digest covers the very bytes that were
        // written.
        const auto write = [&](const char* data, std::size_t size) {
            digest.add(data, size);
            writeFully(out.get(), data, size, entry.path);
        };
        // An installed file is preferred. An empty file that has none needs no archive member:
        // creating it was enough, and its digest is that of no bytes.
        if (const std::string* installed = m_plan.installedFor(entry.path)) {
            copyInstalled(*installed, write);
        } else if (entry.size > 0) {
            const ZipMember& member = m_plan.memberOf(entry.path);
            ZipMemberData::extract(m_sources.archiveFd, member, dataStart(member), write);
        }
        // This can be known only after the last byte, when the file is already on disk.
        if (FileDigest::hex(digest.finish()) != entry.sha256)
            throw SealFailure("not what the seal says: " + entry.path);
    }

    template <typename Write>
    void copyInstalled(const std::string& path, const Write& write)
    {
        int error = 0;
        // openBelow() reports its reason through error, not errno, hence the separate check.
        const Fd in = BundleTree::openBelow(m_sources.installedFd, path, false, error);
        struct stat status {};
        if (!in.valid())
            assemblyFailure(error, path);
        if (::fstat(in.get(), &status) != 0)
            assemblyFailure(errno, path);
        // A folder or device under the expected name is turned away before anything is read from
        // it.
        if (!S_ISREG(status.st_mode))
            throw SealFailure("not a file in the installed copy: " + path);
        for (;;) {
            const ssize_t count = ::read(in.get(), m_buffer.data(), m_buffer.size());
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0)
                assemblyFailure(errno, path);
            if (count == 0)
                return;
            write(m_buffer.data(), std::size_t(count));
        }
    }

    // Read from the local header, which the fetched span begins with.
    std::uint64_t dataStart(const ZipMember& member)
    {
        // The name and extra field after the fixed header have 16-bit lengths, so with ZIP's
        // 30-byte header 131100 bytes are enough. A smaller member is read only to the end of its
        // span: a span of 500 reads 500 bytes.
        const std::size_t want = std::size_t(std::min<std::uint64_t>(member.span(), ZipDirectory::localHeaderSize + 2 * 0xFFFF));
        std::string header(want, '\0');
        std::size_t done = 0;
        while (done < want) {
            // pread() takes an explicit position and leaves the archive descriptor's own offset
            // alone.
            const ssize_t count = ::pread(m_sources.archiveFd, header.data() + done, want - done,
                                          off_t(member.localOffset + done));
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0)
                assemblyFailure(errno, member.name);
            if (count == 0)
                break;
            done += std::size_t(count);
        }
        // If the archive ends early, the header is cut to what was read, so the padding zeros are
        // not parsed as data.
        header.resize(done);
        return ZipDirectory::dataStart(header, member);
    }

    const DeltaPlan& m_plan;
    BundleAssembly::Sources m_sources;
    int m_root;
    std::vector<char> m_buffer;
};

} // namespace

void BundleAssembly::build(const Seal& seal, const SealFiles::Content& sealFiles, const DeltaPlan& plan,
                           const Sources& sources, const std::filesystem::path& destination)
{
    // Fails if the destination exists, so the build starts from an empty folder.
    if (::mkdir(destination.c_str(), 0700) != 0)
        assemblyFailure(errno, destination.string());
    const Fd root = BundleTree::openRoot(destination);
    Assembly assembly(plan, sources, root.get());
    for (const SealEntry& entry : seal.entries)
        assembly.item(entry);
    const std::string listing(Seal::listingPath);
    const std::string signature(Seal::signaturePath);
    // The seal's own two files are written from memory and are not compared with a digest here;
    // the plan's archive members supply only their modes. They must not also be seal entries, as
    // creating them twice would fail.
    assembly.bytes(listing, sealFiles.listing, plan.memberOf(listing).mode);
    assembly.bytes(signature, sealFiles.signature, plan.memberOf(signature).mode);
    // Folder modes last, deepest first: a read-only folder is filled before it closes.
    for (auto entry = seal.entries.rbegin(); entry != seal.entries.rend(); ++entry) {
        // Files got their modes at creation, and links have none to set. Going backwards reaches
        // the contents before their parent because the seal lists parents first.
        if (entry->kind != SealEntry::Kind::directory)
            continue;
        if (::fchmodat(root.get(), entry->path.c_str(), plainMode(entry->mode), 0) != 0)
            assemblyFailure(errno, entry->path);
    }
}
