// Seal verification of any tree. The input is a small script, one command a
// line, that builds a bundle, may seal it with a trusted key, and may then
// change it:
//   D path mode          a folder          F path mode bytes   a file
//   L path target        a symlink         P path              a named pipe
//   X path               remove an item    !                   seal it now
//   S listing            a listing, signed by the trusted key
//   G text               the signature file's text
// Verification must never fault; a tree sealed and left alone (or changed and
// changed back) must pass, and one that differs from the sealed tree must fail.

#include "FolderImage.h"
#include "FuzzSupport.h"

#include "fennkit/Base64.h"
#include "fennkit/BundleSeal.h"
#include "fennkit/Ed25519.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <unordered_set>

namespace fs = std::filesystem;

namespace {

const Ed25519::Seed seed = [] {
    Ed25519::Seed s{};
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<unsigned char>(0xa5 ^ (i * 7));
    return s;
}();

const std::vector<std::string>& trusted()
{
    static const std::vector<std::string> keys = {Base64::encode(Ed25519::publicKey(seed))};
    return keys;
}

const fs::path& bundle()
{
    static const fs::path path = Fuzz::scratch() / "seal" / "Fuzz.app";
    return path;
}

std::vector<std::string> components(std::string_view path)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

mode_t octal(const std::string& text, mode_t fallback)
{
    unsigned value = 0;
    // The leading octal digits, as the corpus has always been read.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, 8);
    return result.ec == std::errc() ? mode_t(value) & 0777 : fallback;
}

// Writes a file's bytes, never through a symlink or into a pipe; a new file
// gets the mode (the umask is 0 here), one that was there keeps its own unless
// asked. False when the item there is no file that can be written.
bool writeAt(const std::string& at, std::string_view bytes, mode_t mode, bool setMode)
{
    const int fd = ::open(at.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    bool written = !setMode || ::fchmod(fd, mode) == 0;
    for (std::size_t done = 0; written && done < bytes.size();) {
        const ssize_t count = ::write(fd, bytes.data() + done, bytes.size() - done);
        written = count > 0;
        done += written ? static_cast<std::size_t>(count) : 0;
    }
    ::close(fd);
    return written;
}

struct Run {
    bool sealed = false;    // the last "!" succeeded
    bool unknown = false;   // the signature file was rewritten since: no verdict expected
    std::size_t lastSealLine = 0;
    // Each item that a line after the last "!" may change, as it was before
    // the first such line reached it (empty: there was none). No other item
    // can change, so comparing these with the disk compares the whole tree,
    // and a change undone is none. Only the input's last "!" can lead to a
    // verdict (a later one that fails leaves none), so nothing is kept before.
    std::map<std::string, std::string> before;
    bool keeping = false;

    void keep(const std::string& at, bool exists)
    {
        if (keeping && !before.contains(at))
            before.emplace(at, exists ? Fuzz::FolderImage::item(at) : std::string());
    }

    // `at` and everything below it, before it is all removed.
    void keepTree(const std::string& at)
    {
        keep(at, true);
        if (!keeping)
            return;
        const Fuzz::FolderImage below = Fuzz::FolderImage::of(at);
        for (const auto& [path, item] : below.items())
            before.try_emplace(at + '/' + path, item);
    }

    bool changed() const
    {
        for (const auto& [path, item] : before) {
            if (Fuzz::FolderImage::item(path) != item)
                return true;
        }
        return false;
    }

    // Parents that place() made or found as real folders in this input. Only
    // an "X" line can take one away, and it forgets them all.
    std::unordered_set<std::string> folders;

    // The item's place inside the bundle, its parents made as real folders;
    // empty when the path is unusable or would pass through a symlink or a
    // file. Plain strings: every line of every input comes through here, and
    // std::filesystem paths cost an allocation and a parse at each step.
    std::string place(std::string_view path)
    {
        const auto parts = components(path);
        for (const std::string& part : parts)
            if (part.empty() || part == "." || part == ".." || part.find('\0') != std::string::npos)
                return {};
        std::string at = bundle().string();
        for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
            at += '/';
            at += parts[i];
            if (folders.contains(at))
                continue;
            struct stat status {};
            if (::lstat(at.c_str(), &status) != 0) {
                keep(at, false);
                if (::mkdir(at.c_str(), 0755) != 0)
                    return {};
            } else if (!S_ISDIR(status.st_mode)) {
                return {};
            }
            folders.insert(at);
        }
        return at + '/' + parts.back();
    }

    void apply(const std::string& line, std::size_t number)
    {
        if (line.empty())
            return;
        const char command = line[0];
        if (command == '!') {
            try {
                BundleSeal::write(bundle(), seed);
                sealed = true;
                unknown = false;
                before.clear();
            } catch (const std::exception&) {
                sealed = false;
            }
            return;
        }
        keeping = sealed && !unknown && number > lastSealLine;
        const std::string rest = line.size() > 2 ? line.substr(2) : std::string();
        if (command == 'S') {
            writeSeal(rest, Base64::encode(Ed25519::sign(rest, seed)));
            return;
        }
        if (command == 'G') {
            writeSeal(std::nullopt, rest);
            return;
        }
        std::istringstream words(rest);
        std::string path;
        words >> path;
        const std::string at = place(path);
        if (at.empty())
            return;
        static const std::string signature = (bundle() / "Contents/_CodeSignature/seal.json.sig").string();
        if (at == signature)
            unknown = true;
        struct stat status {};
        const bool exists = ::lstat(at.c_str(), &status) == 0;
        if (command == 'X' && exists)
            keepTree(at);
        else
            keep(at, exists);
        switch (command) {
        case 'D': {
            std::string mode;
            words >> mode;
            if (!exists)
                ::mkdir(at.c_str(), octal(mode, 0755) | 0700);
            else if (S_ISDIR(status.st_mode))
                ::chmod(at.c_str(), octal(mode, 0755) | 0700);
            break;
        }
        case 'F': {
            std::string mode;
            words >> mode;
            std::string bytes;
            std::getline(words, bytes);
            if (!bytes.empty())
                bytes.erase(0, 1);
            if (!exists || S_ISREG(status.st_mode))
                writeAt(at, bytes, octal(mode, 0644) | 0600, exists);
            break;
        }
        case 'L': {
            std::string target;
            std::getline(words, target);
            if (!target.empty())
                target.erase(0, 1);
            if (!exists && !target.empty())
                ::symlink(target.c_str(), at.c_str());
            break;
        }
        case 'P':
            if (!exists)
                ::mkfifo(at.c_str(), 0644);
            break;
        case 'X':
            if (exists) {
                std::error_code ignored;
                fs::remove_all(at, ignored);
                folders.clear();
            }
            break;
        default:
            break;
        }
    }

    void writeSeal(const std::optional<std::string>& listing, const std::string& signature)
    {
        const std::string placed = place("Contents/_CodeSignature/x");
        if (placed.empty())
            return;
        const std::string folder = placed.substr(0, placed.size() - 1);
        unknown = true;
        if (listing)
            writeAt(folder + "seal.json", *listing, 0644, false);
        writeAt(folder + "seal.json.sig", signature, 0644, false);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The bundle folder itself stays: no line can name or change it. From
    // then on, modes are what the lines say, whoever started the fuzzer.
    static const bool made = (fs::create_directories(bundle()), ::umask(0), true);
    (void)made;
    Fuzz::empty(bundle());

    std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<std::string> lines;
    for (std::string line; lines.size() < 64 && std::getline(text, line);)
        lines.push_back(std::move(line));
    Run run;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        if (lines[n].starts_with('!'))
            run.lastSealLine = n;
    }
    for (std::size_t n = 0; n < lines.size(); ++n)
        run.apply(lines[n], n);

    const SealResult result = BundleSeal::verify(bundle(), trusted());
    if (run.sealed && !run.unknown) {
        const bool changed = run.changed();
        if (!changed && !result.passed)
            Fuzz::fail(("a sealed bundle left alone failed: " + result.reason).c_str());
        if (changed && result.passed)
            Fuzz::fail("a bundle changed after sealing passed");
    }
    if (result.passed)
        Fuzz::check(result.reason.empty(), "a pass with a reason");
    else
        Fuzz::check(!result.reason.empty(), "a failure without a reason");
    return 0;
}
