/*
 * Keeps a snapshot of a bundle's items in memory and makes seal entries from it. The constructor
 * walks the tree and hashes its plain files; entriesOf then picks items by path prefix and
 * converts them without going back to the disk. refresh replaces, adds or drops single items after
 * a change, and has to keep the list in walk order because its binary search relies on it. The
 * root descriptor and the digest are borrowed, so both must stay valid while the object is in use.
 */
#include "fennkit/SealSource.h"

#include "fennkit/SignedSeal.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

namespace {

// The walk's order: a folder before its content, names in byte order. A "/"
// ranks below every byte a name can hold, so comparing whole paths with it
// as the lowest gives the same order as comparing them name by name.
bool inWalkOrder(std::string_view a, std::string_view b)
{
    // Compared as a byte, "." (46) would land after a name such as "-x" (45), yet the bundle
    // folder has to come first. Two "." are equal, so the result is false, as a strict ordering
    // requires.
    if (a == "." || b == ".")
        return a == "." && b != ".";
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // With plain bytes "a-b" would come before "a/b", since "-" is 45 and "/" is 47, and split
        // folder "a" from its content. Ranked at -1, the slash puts "a/b" first. The unsigned cast
        // keeps bytes from 0x80 up above ASCII where char is signed.
        const int left = x == '/' ? -1 : static_cast<unsigned char>(x);
        const int right = y == '/' ? -1 : static_cast<unsigned char>(y);
        return left < right;
    });
}

bool isOwnSealFileOf(std::string_view path)
{
    return path == Seal::listingPath || path == Seal::signaturePath;
}

} // namespace

SealSource::SealSource(int rootFd, FileDigest& digest) : rootFd_(rootFd), digest_(digest)
{
    BundleTree::walk(rootFd, [this](const BundleTree::Node& node) { items_.push_back(itemOf(node)); });
}

SealSource::Item SealSource::itemOf(const BundleTree::Node& node)
{
    Item item;
    item.path = node.path;
    item.type = node.type;
    item.mode = node.mode;
    item.size = node.size;
    item.links = node.links;
    item.target = node.target;
    // A file with several links is not hashed, because entryOf refuses it whatever its digest.
    if (node.type == BundleTree::Type::file && node.links == 1) {
        try {
            const Fd file = BundleTree::openFile(node);
            item.sha256 = FileDigest::hex(digest_.ofDescriptor(file.get(), item.path, node.size));
        } catch (const std::system_error& error) {
            // Only the number is kept, as the path to report depends on the seal being made: "n/a"
            // in the outer bundle is "a" in the nested bundle "n".
            item.hashErrno = error.code().value();
        } catch (...) {
            item.hashError = std::current_exception();
        }
    }
    return item;
}

SealEntry SealSource::entryOf(const Item& item, std::string path) const
{
    SealEntry entry;
    entry.path = std::move(path);
    // The entry still has its default kind, file, at this point, so writableByOthers does look at
    // the mode, for folders too. Symlinks and special files skip the test.
    if (item.type == BundleTree::Type::directory || item.type == BundleTree::Type::file) {
        entry.mode = item.mode;
        if (const std::string writable = SignedSeal::writableByOthers(entry); !writable.empty())
            throw std::runtime_error(writable);
    }
    switch (item.type) {
    case BundleTree::Type::directory:
        entry.kind = SealEntry::Kind::directory;
        break;
    case BundleTree::Type::file:
        if (item.links != 1)
            throw std::runtime_error("hard link: " + entry.path);
        if (item.hashErrno != 0)
            throw std::system_error(item.hashErrno, std::generic_category(), entry.path);
        if (item.hashError)
            std::rethrow_exception(item.hashError);
        entry.kind = SealEntry::Kind::file;
        entry.size = item.size;
        entry.sha256 = item.sha256;
        break;
    case BundleTree::Type::symlink:
        entry.kind = SealEntry::Kind::symlink;
        entry.target = item.target;
        break;
    case BundleTree::Type::other:
        throw std::runtime_error("special file: " + entry.path);
    }
    return entry;
}

std::vector<SealEntry> SealSource::entriesOf(std::string_view bundlePath) const
{
    const bool whole = bundlePath == ".";
    const std::string prefix = whole ? std::string() : std::string(bundlePath) + "/";
    std::vector<SealEntry> entries;
    for (const Item& item : items_) {
        std::string_view inside;
        // The bundle's own folder becomes ".". The prefix ends in a slash, so bundle "n" takes
        // "n/a" as "a" but leaves "nb/a" alone.
        if (whole || item.path == bundlePath)
            inside = whole ? std::string_view(item.path) : std::string_view(".");
        else if (std::string_view(item.path).starts_with(prefix))
            inside = std::string_view(item.path).substr(prefix.size());
        else
            continue;
        // The test uses the relative path, so a nested bundle's seal files are left out of its own
        // seal but are covered by the seal of the bundle around it.
        if (!isOwnSealFileOf(inside))
            entries.push_back(entryOf(item, std::string(inside)));
    }
    return entries;
}

void SealSource::refresh(const std::string& folder, std::initializer_list<std::string_view> names)
{
    int error = 0;
    const Fd opened = BundleTree::openBelow(rootFd_, folder, true, error);
    if (!opened.valid())
        throw std::system_error(error, std::generic_category(), folder);
    for (const std::string_view view : names) {
        const std::string name(view); // the node below keeps a view of it
        const std::string path = folder + "/" + name;
        // Finds either the item itself or the place where inserting it keeps the walk order. It is
        // searched again for each name, because erasing or inserting invalidates the iterator.
        const auto at = std::lower_bound(items_.begin(), items_.end(), path,
                                         [](const Item& item, const std::string& p) { return inWalkOrder(item.path, p); });
        const bool known = at != items_.end() && at->path == path;
        BundleTree::Node node;
        node.path = path;
        std::string target;
        if (!BundleTree::describe(opened.get(), name, node, target)) {
            if (known)
                items_.erase(at);
            continue;
        }
        Item item = itemOf(node);
        if (known)
            *at = std::move(item);
        else
            items_.insert(at, std::move(item));
    }
}
