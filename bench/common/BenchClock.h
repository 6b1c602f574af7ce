#pragma once

#include <functional>

// Wall-clock time of a piece of work, on the monotonic clock.
namespace BenchClock {

double seconds(const std::function<void()>& work);
// The fastest of `rounds` runs: the one least disturbed by the rest of the machine.
double bestSeconds(int rounds, const std::function<void()>& work);

} // namespace BenchClock
