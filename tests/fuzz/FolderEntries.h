#pragma once

// The names in an open folder with the type the folder records for each,
// read with getdents64 into one buffer: fdopendir costs an fcntl and a 32 KiB
// allocation (which the address sanitizer fills) per folder, and the seal
// target reads a dozen folders for every input.

#include <dirent.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace Fuzz {

class FolderEntries {
public:
    struct Entry {
        std::string name;
        unsigned char type = DT_UNKNOWN;
    };

    // Everything but "." and ".."; empty when the folder cannot be read.
    static std::vector<Entry> of(int folderFd)
    {
        std::vector<Entry> entries;
        alignas(8) char buffer[8192];
        for (;;) {
            const ssize_t length = ::getdents64(folderFd, buffer, sizeof buffer);
            if (length <= 0)
                return entries;
            for (ssize_t at = 0; at < length;) {
                const auto* item = reinterpret_cast<const dirent64*>(buffer + at);
                at += item->d_reclen;
                if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0)
                    entries.push_back({item->d_name, item->d_type});
            }
        }
    }
};

} // namespace Fuzz
