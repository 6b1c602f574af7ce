#include "fennkit/BundleTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

namespace {

// Deep enough for any real bundle, shallow enough that a hostile tree cannot
// exhaust the process's file descriptors.
constexpr int maximumDepth = 64;

[[noreturn]] void throwErrno(int error, std::string_view what)
{
    throw std::system_error(error, std::generic_category(), std::string(what));
}

BundleTree::Type typeOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return BundleTree::Type::directory;
    if (S_ISREG(mode))
        return BundleTree::Type::file;
    if (S_ISLNK(mode))
        return BundleTree::Type::symlink;
    return BundleTree::Type::other;
}

void fill(BundleTree::Node& node, const struct stat& status)
{
    node.type = typeOf(status.st_mode);
    node.mode = status.st_mode & 07777;
    node.size = status.st_size;
    node.links = status.st_nlink;
    node.device = status.st_dev;
    node.inode = status.st_ino;
    node.modified = status.st_mtim.tv_sec;
}

class Walker {
public:
    Walker(const BundleTree::Visitor& visit, BundleTree::Files files) : visit_(visit), files_(files) {}

    // `ownFd`: the descriptor was opened by the walk for this folder alone, so
    // its reading position is the walk's to use up.
    void folder(int fd, int depth, bool ownFd)
    {
        if (depth > maximumDepth)
            throwErrno(ELOOP, path_ + " (folders nested too deeply)");
        for (const Entry& entry : entriesIn(fd, ownFd)) {
            const std::string& name = entry.name;
            const std::size_t parentLength = path_.size();
            if (!path_.empty())
                path_ += '/';
            path_ += name;
            if (!visitedByType(fd, entry, depth))
                item(fd, name, depth);
            path_.resize(parentLength);
        }
    }

private:
    struct Entry {
        std::string name;
        unsigned char type; // as the folder records it, DT_UNKNOWN when it does not
    };

    std::string path_; // empty at the bundle folder

    // What the listing tells of an entry's type spares a system call or two:
    // a folder (or, when files are to be opened, a regular file) is opened
    // straight away, without following a symlink, and described by its own
    // descriptor, so what is visited is by construction what is read. False,
    // with nothing visited, when the type was neither or the item could not
    // be opened as one: item() then stats it and tells what it is.
    bool visitedByType(int fd, const Entry& entry, int depth)
    {
        if (entry.type == DT_DIR)
            return openedFolder(fd, entry.name, depth);
        if (entry.type == DT_REG && files_ == BundleTree::Files::opened)
            return openedFile(fd, entry.name);
        return false;
    }

    bool openedFolder(int fd, const std::string& name, int depth)
    {
        const Fd child(::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat status;
        if (!child.valid() || ::fstat(child.get(), &status) != 0)
            return false;
        visit(fd, name, status);
        folder(child.get(), depth + 1, true);
        return true;
    }

    bool openedFile(int fd, const std::string& name)
    {
        const Fd file(::openat(fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat status;
        if (!file.valid() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
            return false;
        visit(fd, name, status, file.get());
        return true;
    }

    void item(int fd, const std::string& name, int depth)
    {
        struct stat status;
        if (::fstatat(fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            throwErrno(errno, path_);
        if (S_ISDIR(status.st_mode)) {
            visit(fd, name, status);
            const Fd child(::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            folder(sameItem(child, status).get(), depth + 1, true);
        } else if (S_ISREG(status.st_mode) && files_ == BundleTree::Files::opened) {
            const Fd file(::openat(fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            visit(fd, name, status, sameItem(file, status).get());
        } else {
            visit(fd, name, status);
        }
    }

    // The descriptor, once it is known to be the item stat'ed before.
    const Fd& sameItem(const Fd& opened, const struct stat& status) const
    {
        struct stat now;
        if (!opened.valid() || ::fstat(opened.get(), &now) != 0)
            throwErrno(errno, path_);
        if (now.st_dev != status.st_dev || now.st_ino != status.st_ino)
            throwErrno(ESTALE, path_);
        return opened;
    }

    void visit(int fd, const std::string& name, const struct stat& status, int openFd = -1)
    {
        BundleTree::Node node;
        fill(node, status);
        node.path = path_;
        node.name = name;
        node.fd = openFd;
        if (node.type == BundleTree::Type::symlink)
            node.target = readLink(fd, name, status);
        visit_(node);
    }

    std::vector<Entry> entriesIn(int fd, bool ownFd)
    {
        // The caller's descriptor gets a fresh open file description: a dup()
        // would share, and use up, its reading position for any later walk.
        Fd copy;
        if (!ownFd) {
            copy = Fd(::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (!copy.valid())
                throwErrno(errno, path_.empty() ? "." : path_);
            fd = copy.get();
        }
        // getdents64 itself, into a buffer on the stack: readdir costs an
        // fcntl and a 32 KiB allocation for every folder. The buffer is gone
        // before the walk goes deeper.
        alignas(8) char buffer[4096];
        std::vector<Entry> entries;
        for (;;) {
            const ssize_t length = ::getdents64(fd, buffer, sizeof buffer);
            if (length < 0)
                throwErrno(errno, path_.empty() ? "." : path_);
            if (length == 0)
                break;
            for (ssize_t at = 0; at < length;) {
                const auto* record = reinterpret_cast<const dirent64*>(buffer + at);
                at += record->d_reclen;
                const std::string_view name = record->d_name;
                if (name != "." && name != "..")
                    entries.push_back({std::string(name), record->d_type});
            }
        }
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
        return entries;
    }

    std::string_view readLink(int fd, const std::string& name, const struct stat& status)
    {
        target_.resize(static_cast<std::size_t>(status.st_size) + 1);
        const ssize_t length = ::readlinkat(fd, name.c_str(), target_.data(), target_.size());
        if (length < 0)
            throwErrno(errno, path_);
        if (static_cast<std::size_t>(length) >= target_.size())
            throwErrno(ESTALE, path_); // the link changed under us
        target_.resize(static_cast<std::size_t>(length));
        return target_;
    }

    const BundleTree::Visitor& visit_;
    const BundleTree::Files files_;
    std::string target_;
};

} // namespace

Fd BundleTree::openRoot(const std::filesystem::path& bundle)
{
    Fd root(::open(bundle.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!root.valid()) {
        const int error = errno;
        struct stat status;
        if (::lstat(bundle.c_str(), &status) == 0 && S_ISLNK(status.st_mode))
            throwErrno(ELOOP, bundle.string() + " (a symlink, not a bundle folder)");
        throwErrno(error, bundle.string());
    }
    return root;
}

void BundleTree::walk(int rootFd, const Visitor& visit, Files files)
{
    struct stat status;
    if (::fstat(rootFd, &status) != 0)
        throwErrno(errno, ".");
    Node root;
    fill(root, status);
    root.path = ".";
    root.name = ".";
    visit(root);
    Walker walker(visit, files);
    walker.folder(rootFd, 0, false);
}

Fd BundleTree::openBelow(int folderFd, std::string_view relativePath, bool directory, int& error)
{
    error = 0;
    Fd current;
    int at = folderFd;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = relativePath.find('/', start);
        const bool last = slash == std::string_view::npos;
        const std::string part(relativePath.substr(start, last ? std::string_view::npos : slash - start));
        const int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK
            | (last && !directory ? 0 : O_DIRECTORY);
        Fd next(::openat(at, part.c_str(), flags));
        if (!next.valid()) {
            error = errno;
            return Fd();
        }
        current = std::move(next);
        at = current.get();
        if (last)
            return current;
        start = slash + 1;
    }
}
