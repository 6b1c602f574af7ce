#pragma once

#include <QString>

#include <string>
#include <vector>

// Writes zip archives for the expansion tests with libarchive's writer,
// including the entries a zip writer won't make (a FIFO, a device), which get
// their Unix mode set in the central directory afterwards.
namespace ZipMaker {

struct Item {
    enum Kind { File, Folder, Symlink, Fifo, Device };
    Kind kind = File;
    std::string name;
    std::string data;  // a file's bytes or a symlink's target
    int mode = 0644;
};

// Stored (not deflated) when asked, so a test can find and damage a file's bytes.
bool write(const QString& path, const std::vector<Item>& items, bool stored = false);

} // namespace ZipMaker
