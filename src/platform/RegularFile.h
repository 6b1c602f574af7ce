#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A file read from a folder that other programs or other users can write:
// opened without blocking, so that a FIFO or a device put under its name can't
// stall the reader (a FIFO's open waits for a writer, a read from a device may
// never end), and taken only when what was opened is a regular file.
class RegularFile {
public:
    // Nothing when the path can't be opened or isn't a regular file.
    static std::optional<RegularFile> open(const QString& path);
    // The whole file, when it is regular and no larger than maxSize; nothing
    // otherwise, or when it reads short.
    static std::optional<QByteArray> read(const QString& path, qint64 maxSize);

    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    int descriptor() const { return m_descriptor; }
    // The size when it was opened.
    qint64 size() const { return m_size; }

    // Exactly length bytes from where the last read ended; false when the file
    // ends first or the read fails.
    bool readExactly(char* into, qint64 length);

private:
    RegularFile(int descriptor, qint64 size) : m_descriptor(descriptor), m_size(size) {}
    int m_descriptor = -1;
    qint64 m_size = 0;
};
