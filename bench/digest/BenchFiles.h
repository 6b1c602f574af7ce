#pragma once

#include "Filler.h"

#include <QString>

#include <cstdint>
#include <filesystem>

// The digest benchmark's files, in its scratch folder: a big file, and a
// bundle shaped like a real app.
class BenchFiles {
public:
    explicit BenchFiles(const QString& folder) : m_folder(folder) {}

    // A file of incompressible bytes with no repeated blocks.
    std::filesystem::path bigFile(const QString& name, std::uint64_t bytes);
    // A bundle of `files` files holding `bytes` in total: a few large ones and
    // many small ones spread over folders, plus some symlinks.
    std::filesystem::path bundle(const QString& name, int files, std::uint64_t bytes);

private:
    QString m_folder;
    Filler m_filler;
};
