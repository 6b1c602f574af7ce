#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// The benchmark's scratch files: a big file, and a bundle shaped like a real
// app, all under one temporary folder that is removed at the end.
class BenchFiles {
public:
    explicit BenchFiles(const std::filesystem::path& parent);
    ~BenchFiles();
    BenchFiles(const BenchFiles&) = delete;
    BenchFiles& operator=(const BenchFiles&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    // A file of pseudo-random bytes (incompressible, no repeated blocks).
    std::filesystem::path bigFile(const std::string& name, std::uint64_t bytes);
    // A bundle of `files` files holding `bytes` in total: a few large ones and
    // many small ones spread over folders, plus some symlinks.
    std::filesystem::path bundle(const std::string& name, int files, std::uint64_t bytes);

private:
    void write(const std::filesystem::path& path, std::uint64_t bytes, unsigned mode);

    std::filesystem::path folder_;
    std::uint64_t state_ = 0x9E3779B97F4A7C15ull;
};
