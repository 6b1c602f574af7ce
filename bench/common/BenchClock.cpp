/*
 * Times a callable by reading a clock before and after it, once or as the minimum over several
 * rounds.
 */
#include "BenchClock.h"

#include <algorithm>
#include <chrono>

#include <ctime>

namespace BenchClock {

double seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double bestSeconds(int rounds, const std::function<void()>& work)
{
    // Larger than any real timing, so the first round replaces it; with zero or negative rounds it
    // is returned as it stands.
    double best = 1e300;
    for (int i = 0; i < rounds; ++i)
        best = std::min(best, seconds(work));
    return best;
}

namespace {

double processSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    // 2 s and 500000000 ns give 2.5.
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

double cpuSeconds(const std::function<void()>& work)
{
    const double start = processSeconds();
    work();
    return processSeconds() - start;
}

double bestCpuSeconds(int rounds, const std::function<void()>& work)
{
    double best = 1e300;
    for (int i = 0; i < rounds; ++i)
        best = std::min(best, cpuSeconds(work));
    return best;
}

} // namespace BenchClock
