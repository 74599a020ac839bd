#pragma once

#include "cli/Arguments.h"
#include "renderware/Progress.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

// One item's result, or the message it failed with.
template <typename T>
struct Outcome {
    T value{};
    QString error;
};

// Runs work(0) .. work(count - 1) on up to `jobs` threads. Results come back in index order
// and each item is computed the same way whatever the thread count, so the output of a
// parallel run is the serial run's. A failing item keeps its message; the others still run.
// Each finished item advances progress by one, from the thread that did it.
template <typename T>
QList<Outcome<T>> runInParallel(int count, int jobs, const std::function<T(int)>& work, Progress& progress)
{
    std::vector<Outcome<T>> results(std::size_t(std::max(0, count)));
    std::atomic<int> next = 0;
    auto worker = [&] {
        for (int i = next++; i < count; i = next++) {
            try {
                results[std::size_t(i)].value = work(i);
            } catch (const std::exception& error) {
                results[std::size_t(i)].error = QString::fromUtf8(error.what());
            }
            progress.advance(1);
        }
    };
    const int threads = std::clamp(jobs, 1, std::max(1, count));
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(worker);
    worker();
    for (std::thread& thread : pool)
        thread.join();
    return QList<Outcome<T>>(results.begin(), results.end());
}

inline const OptionSpec JobsOption{QStringLiteral("--jobs"), true, QStringLiteral("-j")};

// --jobs N (1 or more), else one thread per core.
int jobCount(const Arguments& arguments);
