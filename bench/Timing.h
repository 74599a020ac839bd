#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

// Median wall time of rounds runs of action, in milliseconds, after one warm-up run (the
// first run also grows the heap and warms the page cache).
inline double medianMs(const std::function<void()>& action, int rounds)
{
    std::vector<double> times;
    action();
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        action();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}
