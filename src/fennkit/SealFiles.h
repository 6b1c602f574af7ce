#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

// A seal check that fails; its message is the reason.
class SealFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads and writes the two seal files of a bundle: the listing and its signature.
class SealFiles {
public:
    struct Content {
        std::string listing;
        std::string signature;
    };

    // The seal of the bundle at `bundlePath` below the opened folder ("." for the
    // folder itself). Throws SealFailure when it is missing, not a plain file
    // (symlink, hard link, special file) or unreasonably large.
    static Content read(int folderFd, std::string_view bundlePath);
    // Throws std::system_error.
    static void write(const std::filesystem::path& bundle, std::string_view listing, std::string_view signature);
};
