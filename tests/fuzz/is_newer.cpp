// Version comparison of any texts: the order it defines must be strict
// (never newer than itself, never newer both ways, and transitive), or an
// update could be offered again and again, or an older one taken as newer.

#include "FuzzSupport.h"

#include "fennkit/Updates.h"

#include <array>
#include <cstdint>

namespace {

struct Copy {
    std::string version;
    std::string build;
};

bool newer(const Copy& offered, const Copy& installed)
{
    Release release;
    release.version = offered.version;
    release.build = offered.build;
    return Updates::isNewer(release, installed.version, installed.build);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Six texts separated by NUL: version and build of three copies.
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::array<std::string, 6> texts;
    std::size_t start = 0;
    for (std::string& text : texts) {
        if (start > input.size())
            break;
        const std::size_t end = std::min(input.find('\0', start), input.size());
        text = std::string(input.substr(start, end - start));
        start = end + 1;
    }
    const Copy a{texts[0], texts[1]}, b{texts[2], texts[3]}, c{texts[4], texts[5]};

    Release release;
    release.version = a.version;
    release.build = a.build;
    Fuzz::check(Updates::isNewer(release, std::nullopt, std::nullopt), "not newer than nothing installed");
    Fuzz::check(!newer(a, a), "newer than itself");
    Fuzz::check(!(newer(a, b) && newer(b, a)), "newer both ways");
    if (newer(a, b) && newer(b, c))
        Fuzz::check(newer(a, c), "not transitive");
    return 0;
}
