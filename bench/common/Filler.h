#pragma once

#include <QFile>
#include <QString>

#include <cstdint>
#include <vector>

// Pseudo-random file content, the same in every run (xorshift64 from a fixed
// seed): incompressible like compiled code and compressed media, or text-like
// (about 3:1 in a zip), so an expansion both copies stored data and inflates.
class Filler {
public:
    enum class Kind { Incompressible, TextLike };

    static inline const QFile::Permissions plain =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    static inline const QFile::Permissions executable = plain | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;

    // Writes `bytes` bytes to `path` and sets its mode; throws on failure.
    void write(const QString& path, std::uint64_t bytes, Kind kind = Kind::Incompressible,
               QFile::Permissions mode = plain);

private:
    std::uint64_t next();
    void fill(std::vector<std::uint64_t>& words, std::uint64_t size, Kind kind);

    std::uint64_t m_state = 0x9E3779B97F4A7C15ull;
};
