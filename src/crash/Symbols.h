#pragma once

#include "crash/CrashEvent.h"
#include "crash/ProcessMaps.h"

// Turns code addresses into stack frames: the image each lies in, and the
// function, file and line where the image is also loaded in this process.
namespace Symbols {

// `recorded` is the map of the process the address comes from; `exact` is
// true for the address of the faulting instruction, false for a return
// address (looked up one byte earlier, inside the call).
CrashEvent::Frame frame(quint64 address, bool exact, const ProcessMaps& recorded, const ProcessMaps& current);

// The calling thread's stack, oldest frame first, without this call's own frames.
CrashEvent::Stacktrace here(int skip = 0);

} // namespace Symbols
