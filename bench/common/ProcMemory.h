#pragma once

// This process's resident memory from /proc/self/status, in bytes.
namespace ProcMemory {

double residentBytes(); // VmRSS
double peakBytes();     // VmHWM
// Starts a new peak from the current resident size (clear_refs "5"); false
// when the kernel refuses.
bool resetPeak();

} // namespace ProcMemory
