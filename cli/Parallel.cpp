/*
 * Turns the --jobs option into a thread count; hardware_concurrency may report 0, hence the floor
 * of one.
 */
#include "cli/Parallel.h"

int jobCount(const Arguments& arguments)
{
    if (!arguments.has(JobsOption.name))
        return int(std::max(1u, std::thread::hardware_concurrency()));
    bool ok = false;
    const int jobs = arguments.value(JobsOption.name).toInt(&ok);
    if (!ok || jobs < 1)
        throw UsageError(QStringLiteral("option --jobs needs a number of threads, 1 or more"));
    return jobs;
}
