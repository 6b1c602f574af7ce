// Zip expansion of any bytes into a new folder. Whatever the archive holds,
// nothing may appear outside the destination, no symlink left behind may lead
// out of it, no set-user or set-group ID survives, and a refused archive
// leaves no destination behind.

#include "FuzzSupport.h"

#include "platform/linux/LibarchiveZip.h"

#include <sys/stat.h>

#include <cstdint>
#include <set>

namespace fs = std::filesystem;

namespace {

// The destination sits a few folders down, so that a climbing name lands
// inside the scratch folder where it can be seen.
struct Layout {
    fs::path base = Fuzz::scratch() / "zip";
    fs::path archive = base / "archive.zip";
    fs::path deep = base / "a" / "b" / "c";
    fs::path destination = deep / "dest";
    fs::path sentinel = base / "a" / "sentinel";
};

const Layout& layout()
{
    static const Layout l = [] {
        Layout made;
        fs::create_directories(made.deep);
        Fuzz::writeFile(made.sentinel, "untouched");
        return made;
    }();
    return l;
}

// Everything in the scratch folder outside the destination.
std::set<fs::path> outside()
{
    std::set<fs::path> found;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(Fuzz::scratch(), error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (it->path() == layout().destination) {
            it.disable_recursion_pending();
            continue;
        }
        found.insert(it->path());
    }
    return found;
}

// Lets the owner into every folder an archive may have locked, so it can go.
void unlock(const fs::path& root)
{
    std::error_code error;
    ::chmod(root.c_str(), 0700);
    for (auto it = fs::recursive_directory_iterator(root, error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (it->is_directory(error) && !it->is_symlink(error))
            ::chmod(it->path().c_str(), 0700);
    }
}

bool inside(const fs::path& path, const fs::path& root)
{
    const auto [r, p] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return r == root.end();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Layout& l = layout();
    static const std::set<fs::path> before = [] {
        Fuzz::writeFile(layout().archive, "");
        return outside();
    }();
    Fuzz::writeFile(l.archive, std::string_view(reinterpret_cast<const char*>(data), size));

    const Result<void> result = LibarchiveZip().expand(QString::fromStdString(l.archive.string()),
                                                       QString::fromStdString(l.destination.string()));
    std::error_code error;
    Fuzz::check(outside() == before, "an entry landed outside the destination");
    std::ifstream sentinel(l.sentinel);
    std::string text;
    std::getline(sentinel, text);
    Fuzz::check(text == "untouched", "a file outside the destination was changed");

    if (!result) {
        Fuzz::check(result.error().description.startsWith(QStringLiteral("ditto: ")), "a message without the tool's name");
        Fuzz::check(!fs::exists(fs::symlink_status(l.destination)), "a refused archive left its destination");
        return 0;
    }
    const fs::path root = fs::canonical(l.destination);
    for (auto it = fs::recursive_directory_iterator(root, error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        struct stat status {};
        Fuzz::check(::lstat(it->path().c_str(), &status) == 0, "an expanded item vanished");
        Fuzz::check(!(status.st_mode & (S_ISUID | S_ISGID)), "a set-ID bit survived");
        Fuzz::check(S_ISREG(status.st_mode) || S_ISDIR(status.st_mode) || S_ISLNK(status.st_mode),
                    "a special file was made");
        if (S_ISLNK(status.st_mode))
            Fuzz::check(inside(fs::weakly_canonical(it->path(), error), root), "a symlink leads outside");
    }
    unlock(l.destination);
    fs::remove_all(l.destination, error);
    Fuzz::check(!error, "the destination could not be removed");
    return 0;
}
