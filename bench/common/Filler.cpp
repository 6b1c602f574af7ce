/*
 * Streams generated content to a file through one reused buffer. The generator's state lives in
 * the object and advances with each draw, so a file's bytes depend on what the same object wrote
 * before.
 */
#include "Filler.h"

#include "Bench.h"

#include <algorithm>
#include <iterator>

void Filler::write(const QString& path, std::uint64_t bytes, Kind kind, QFile::Permissions mode)
{
    QFile file(path);
    Bench::require(file.open(QIODevice::WriteOnly | QIODevice::Truncate), file.errorString() + QStringLiteral(": ") + path);
    // Bounds the memory used: 10 MiB go out as 4, 4 and 2.
    constexpr std::uint64_t chunk = 4 * 1024 * 1024;
    std::vector<std::uint64_t> words(chunk / sizeof(std::uint64_t));
    while (bytes > 0) {
        const std::uint64_t size = std::min(bytes, chunk);
        fill(words, size, kind);
        Bench::require(file.write(reinterpret_cast<const char*>(words.data()), qint64(size)) == qint64(size),
                       file.errorString() + QStringLiteral(": ") + path);
        bytes -= size;
    }
    file.close();
    Bench::require(file.setPermissions(mode), QStringLiteral("cannot set the mode of ") + path);
}

std::uint64_t Filler::next()
{
    // Each step is reversible, so a nonzero state never becomes zero, where it would stay.
    m_state ^= m_state << 13;
    m_state ^= m_state >> 7;
    m_state ^= m_state << 17;
    return m_state;
}

void Filler::fill(std::vector<std::uint64_t>& words, std::uint64_t size, Kind kind)
{
    // Rounded up to whole words: 9 bytes take 2 words, and write leaves out the excess.
    const std::size_t count = (size + 7) / 8;
    if (kind == Kind::Incompressible) {
        for (std::size_t i = 0; i < count; ++i)
            words[i] = next();
        return;
    }
    static const char* const vocabulary[] = {"frame ", "layer ", "clip ",   "track ", "key=", "value ",
                                             "0.25 ",  "1024 ",  "\n",      "colour ", "beat ", "mix "};
    char* out = reinterpret_cast<char*>(words.data());
    std::size_t at = 0;
    // The last word is cut where needed, so exactly size bytes are filled.
    while (at < size) {
        const char* word = vocabulary[next() % std::size(vocabulary)];
        for (; *word && at < size; ++word)
            out[at++] = *word;
    }
}
