#pragma once

#include <QString>

#include <optional>

// What tells one version of a file from another without reading it: which
// file it is (device and inode), its size, and its modification and change
// times. A file replaced by a rename is another inode; one written in place
// has another size or times.
struct FileStamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;

    // The file or folder at the path; nothing when it can't be seen.
    static std::optional<FileStamp> of(const QString& path);
    // The file open under the descriptor.
    static std::optional<FileStamp> of(int descriptor);
    // The entry of an open folder (a descriptor from openFolder) with that
    // name: the path's lookup is done once for the folder, not for each file.
    static std::optional<FileStamp> of(int folder, const QString& name);
    // A descriptor for looking at a folder's entries, or -1; the caller closes it.
    static int openFolder(const QString& path);

    // Whether a change could still hide behind equal stamps: file systems keep
    // their times in ticks of a clock (milliseconds, or whole seconds), so a
    // write in the tick of a read may leave every figure as it was. Such a
    // file or folder is looked at again until it is older than that.
    bool recent() const;

    bool operator==(const FileStamp&) const = default;
};
