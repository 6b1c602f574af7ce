/*
 * Looks up one line of the kernel's status text per query.
 */
#include "ProcMemory.h"

#include <cstdio>
#include <cstring>

namespace ProcMemory {

namespace {

double field(const char* name)
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    double kib = -1;
    const std::size_t length = std::strlen(name);
    while (std::fgets(line, sizeof line, status)) {
        // The colon rejects longer names that merely begin with this one.
        if (std::strncmp(line, name, length) == 0 && line[length] == ':') {
            std::sscanf(line + length + 1, "%lf", &kib);
            break;
        }
    }
    std::fclose(status);
    // The kernel reports KiB: 2048 becomes 2097152. A field not found comes back negative too.
    return kib * 1024;
}

} // namespace

double residentBytes()
{
    return field("VmRSS");
}

double peakBytes()
{
    return field("VmHWM");
}

bool resetPeak()
{
    std::FILE* refs = std::fopen("/proc/self/clear_refs", "w");
    if (!refs)
        return false;
    const bool written = std::fputs("5", refs) >= 0;
    // fclose flushes the buffered text, so a refusal may show only here; it runs first so that the
    // file is closed either way.
    return std::fclose(refs) == 0 && written;
}

} // namespace ProcMemory
