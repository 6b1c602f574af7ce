#include "BenchFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

BenchFiles::BenchFiles(const std::filesystem::path& parent)
{
    std::string pattern = (parent / "fenn-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::system_error(errno, std::generic_category(), pattern);
    folder_ = pattern;
}

BenchFiles::~BenchFiles()
{
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void BenchFiles::write(const std::filesystem::path& path, std::uint64_t bytes, unsigned mode)
{
    constexpr std::size_t chunk = 4 * 1024 * 1024;
    static std::vector<std::uint64_t> buffer(chunk / sizeof(std::uint64_t));
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), path.string());
    while (bytes > 0) {
        for (std::uint64_t& word : buffer) { // xorshift64
            state_ ^= state_ << 13;
            state_ ^= state_ >> 7;
            state_ ^= state_ << 17;
            word = state_;
        }
        const std::size_t size = bytes < chunk ? static_cast<std::size_t>(bytes) : chunk;
        if (::write(fd, buffer.data(), size) != static_cast<ssize_t>(size)) {
            ::close(fd);
            throw std::system_error(errno, std::generic_category(), path.string());
        }
        bytes -= size;
    }
    ::close(fd);
}

std::filesystem::path BenchFiles::bigFile(const std::string& name, std::uint64_t bytes)
{
    const std::filesystem::path path = folder_ / name;
    write(path, bytes, 0644);
    return path;
}

std::filesystem::path BenchFiles::bundle(const std::string& name, int files, std::uint64_t bytes)
{
    const std::filesystem::path root = folder_ / (name + ".app");
    std::filesystem::create_directories(root / "Contents/MacOS");
    write(root / "Contents/Info.plist", 1200, 0644);
    // About four fifths of the bytes in 1% of the files (binaries, frameworks, big
    // assets), the rest in many small resources: the shape of a creative app.
    const int large = files / 100;
    const std::uint64_t largeBytes = bytes * 4 / 5;
    const std::uint64_t smallBytes = bytes - largeBytes;
    const int small = files - large - 1;
    for (int i = 0; i < large; ++i) {
        const auto folder = root / "Contents/Frameworks" / ("Kit" + std::to_string(i) + ".framework");
        std::filesystem::create_directories(folder);
        write(folder / "Kit", largeBytes / static_cast<std::uint64_t>(large), 0755);
        std::filesystem::create_symlink("Kit", folder / "Current");
    }
    for (int i = 0; i < small; ++i) {
        const auto folder = root / "Contents/Resources" / ("group" + std::to_string(i % 40));
        std::filesystem::create_directories(folder);
        // Sizes spread between half and one and a half times the average.
        const std::uint64_t average = smallBytes / static_cast<std::uint64_t>(small);
        const std::uint64_t size = average / 2 + (static_cast<std::uint64_t>(i) * 7919 % (average + 1));
        write(folder / ("asset" + std::to_string(i) + ".bin"), size, 0644);
    }
    return root;
}
