#pragma once

#include "renderware/Progress.h"

#include <QString>

#include <mutex>

// "label step 12/64" rewritten in place on stderr while work goes on, only when stderr is a
// terminal; nothing at all otherwise, so scripts and logs see clean output. A counted step
// ends its line when it is done; a step of total 0 cannot be counted, and its text stands
// until the next step or the end of the work. Nothing asks kelvane's work to stop: Ctrl+C
// ends the process, and the next open of an archive finds what a save left. Thread-safe.
class ProgressLine : public Progress {
public:
    // total > 0 begins an unnamed step of that many items at once; a single item is not
    // worth a line, so then nothing is shown at all.
    explicit ProgressLine(const QString& label, int total = 0);
    ~ProgressLine() override;

    void begin(const QString& step, std::int64_t total, ProgressUnit unit, bool cancellable) override;
    void advance(std::int64_t count) override;
    bool cancelRequested() override { return false; }

private:
    // Rewrites the line for the step as it stands.
    void show();

    QString label;
    QString step;
    std::int64_t total = 0;
    std::int64_t done = 0;
    ProgressUnit unit = ProgressUnit::Items;
    bool shown;
    bool lineOpen = false;
    qsizetype written = 0; // characters on the open line, so a shorter text covers them all
    std::mutex mutex;
};
