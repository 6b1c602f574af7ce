#include "BenchClock.h"

#include <algorithm>
#include <chrono>

namespace BenchClock {

double seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double bestSeconds(int rounds, const std::function<void()>& work)
{
    double best = 1e300;
    for (int i = 0; i < rounds; ++i)
        best = std::min(best, seconds(work));
    return best;
}

} // namespace BenchClock
