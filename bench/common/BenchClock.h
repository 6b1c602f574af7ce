#pragma once

#include <functional>

// Wall-clock time of a piece of work, on the monotonic clock.
namespace BenchClock {

double seconds(const std::function<void()>& work);
// The fastest of `rounds` runs: the one least disturbed by the rest of the machine.
double bestSeconds(int rounds, const std::function<void()>& work);

// Processor time the whole process (every thread) spent on the work: on a
// machine shared with others it tells the work from the waits for a core.
double cpuSeconds(const std::function<void()>& work);
double bestCpuSeconds(int rounds, const std::function<void()>& work);

} // namespace BenchClock
