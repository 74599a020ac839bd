#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>
#include <vector>

using BenchClock = std::chrono::steady_clock;

// Wall time since start, in seconds.
inline double secondsSince(BenchClock::time_point start)
{
    return std::chrono::duration<double>(BenchClock::now() - start).count();
}

// The middle value (the upper one of an even count).
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Median wall time of rounds runs of action, in milliseconds, after one warm-up run (the
// first run also grows the heap and warms the page cache).
inline double medianMs(const std::function<void()>& action, int rounds)
{
    std::vector<double> times;
    action();
    for (int i = 0; i < rounds; ++i) {
        const auto start = BenchClock::now();
        action();
        times.push_back(secondsSince(start) * 1000.0);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Median wall times of a and b in milliseconds, run alternately rounds times after one warm-up
// each, so both sides see the same machine.
inline std::pair<double, double> interleavedMedianMs(const std::function<void()>& a, const std::function<void()>& b,
                                                     int rounds)
{
    std::vector<double> ta, tb;
    a();
    b();
    for (int i = 0; i < rounds; ++i) {
        auto start = BenchClock::now();
        a();
        ta.push_back(secondsSince(start) * 1000.0);
        start = BenchClock::now();
        b();
        tb.push_back(secondsSince(start) * 1000.0);
    }
    std::sort(ta.begin(), ta.end());
    std::sort(tb.begin(), tb.end());
    return {ta[ta.size() / 2], tb[tb.size() / 2]};
}
