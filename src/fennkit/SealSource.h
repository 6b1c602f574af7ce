#pragma once

#include "fennkit/BundleTree.h"
#include "fennkit/FileDigest.h"
#include "fennkit/Seal.h"

#include <sys/types.h>

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// The items of a bundle being sealed, from one walk that hashes every plain
// file once: the seals of the nested bundles and of the bundle itself are all
// made from it, the items sealing changes (a seal folder made, seal files
// written) taken again from the disk. What an item cannot be sealed for (a
// hard link, a special file, a file that could not be read) is kept and
// thrown only when a seal that covers it is made, in the walk's order, as a
// walk of that bundle alone would.
class SealSource {
public:
    // Throws std::system_error when a folder cannot be read.
    SealSource(int rootFd, FileDigest& digest);

    // The folders whose path (relative, "/"-separated) `wanted` accepts, in walk order.
    template <typename Predicate>
    std::vector<std::string> folders(Predicate wanted) const
    {
        std::vector<std::string> paths;
        for (const Item& item : items_) {
            if (item.type == BundleTree::Type::directory && wanted(std::string_view(item.path)))
                paths.push_back(item.path);
        }
        return paths;
    }

    // The unsorted entries of the bundle at `bundlePath` ("." for the walked
    // folder itself), its own seal files left out, with paths relative to it.
    // Throws std::runtime_error (or the hashing's std::system_error) for the
    // first item, in walk order, that cannot be sealed.
    std::vector<SealEntry> entriesOf(std::string_view bundlePath) const;

    // Takes the items `names` in the folder at `folder` again from the disk
    // (without following a symlink), or drops those that are gone. Throws
    // std::system_error when the folder cannot be opened.
    void refresh(const std::string& folder, std::initializer_list<std::string_view> names);

private:
    struct Item {
        std::string path;
        BundleTree::Type type = BundleTree::Type::other;
        unsigned mode = 0;
        std::int64_t size = 0;
        nlink_t links = 0;
        std::string target;
        std::string sha256;
        int hashErrno = 0;           // the OS error hashing met, thrown with the path it is sealed under
        std::exception_ptr hashError; // anything else hashing threw
    };

    Item itemOf(const BundleTree::Node& node);
    SealEntry entryOf(const Item& item, std::string path) const;

    int rootFd_;
    FileDigest& digest_;
    std::vector<Item> items_; // in walk order
};
