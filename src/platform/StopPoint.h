#pragma once

// Named places in an install where a development build can be told (by
// VARNFENN_STOP_AT) to stop the whole process (SIGSTOP), the first time it
// gets there, so a test can kill it exactly there or let it go on (SIGCONT).
// Release builds have no such places: the call is empty.
namespace StopPoint {

#ifdef VF_STOP_POINTS
void reach(const char* name);
#else
inline void reach(const char*) {}
#endif

} // namespace StopPoint
