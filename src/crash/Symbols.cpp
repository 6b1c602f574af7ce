/*
 * Describes code addresses in two steps: the recorded map names the image, then the address is
 * carried over to this process, where Boost.Stacktrace looks up the symbol. here() does this for
 * the live stack, with one map in both roles.
 */
#include "crash/Symbols.h"

#include <boost/stacktrace.hpp>

namespace Symbols {

CrashEvent::Frame frame(quint64 address, bool exact, const ProcessMaps& recorded, const ProcessMaps& current)
{
    CrashEvent::Frame frame;
    frame.instructionAddr = address;
    if (const auto* mapping = recorded.find(address)) {
        if (!mapping->path.isEmpty())
            frame.package = mapping->path;
        frame.imageAddr = recorded.imageBase(mapping->path);
    }
    const auto local = recorded.translate(address, current);
    // The file is not mapped here as the same executable, so the frame keeps just its address and
    // image.
    if (!local)
        return frame;
    // Only the lookup is shifted; instructionAddr keeps the address as given.
    const boost::stacktrace::frame symbol(reinterpret_cast<const void*>(exact ? *local : *local - 1));
    const std::string name = symbol.name();
    if (!name.empty())
        frame.function = QString::fromStdString(name);
    const std::string file = symbol.source_file();
    if (!file.empty()) {
        frame.filename = QString::fromStdString(file);
        if (const std::size_t line = symbol.source_line(); line > 0)
            frame.lineno = int(line);
    }
    return frame;
}

CrashEvent::Stacktrace here(int skip)
{
    const boost::stacktrace::stacktrace trace(std::size_t(skip) + 1, std::size_t(-1));
    const ProcessMaps maps = ProcessMaps::current();
    CrashEvent::Stacktrace stacktrace;
    // Boost lists the newest frame first, so prepending turns the order round.
    for (const auto& f : trace)
        stacktrace.frames.prepend(frame(reinterpret_cast<quint64>(f.address()), false, maps, maps));
    return stacktrace;
}

} // namespace Symbols
