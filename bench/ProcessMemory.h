#pragma once

#include <QByteArray>
#include <QFile>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <type_traits>

// A field of /proc/self/status in KiB, such as "VmRSS:" (resident) or "VmHWM:" (peak resident).
inline long statusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read /proc/self/status");
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLong();
    throw std::runtime_error("no such field in /proc/self/status");
}

// From here on the peak resident size counts from the present one.
inline void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        throw std::runtime_error("cannot reset the peak resident size");
}

// The figures of one measurement made in a fresh child process, so no heap or page cache
// state carries over; label names a failure on stderr.
template <typename Measure>
auto inChild(const char* label, Measure measure)
{
    using Figures = std::invoke_result_t<Measure>;
    static_assert(std::is_trivially_copyable_v<Figures>);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen")).toLocal8Bit());
        try {
            const Figures figures = measure();
            _exit(write(pipeEnds[1], &figures, sizeof figures) == sizeof figures ? 0 : 3);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s: %s\n", label, error.what());
            _exit(2);
        }
    }
    close(pipeEnds[1]);
    Figures figures;
    const bool read = child > 0 && ::read(pipeEnds[0], &figures, sizeof figures) == sizeof figures;
    close(pipeEnds[0]);
    int status = 0;
    if (!read || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("measurement failed");
    return figures;
}
