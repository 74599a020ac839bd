#pragma once

#include <QString>

#include <cstdint>
#include <exception>

// What a step of long work counts.
enum class ProgressUnit { Items, Bytes };

// Where long work reports how far it has got and learns that the user wants it to stop. The
// window shows it as a progress dialog, kelvane as its progress line; work nobody watches
// reports to noProgress().
class Progress {
public:
    virtual ~Progress() = default;
    // A new step named step, of total units (0: not counted). While a step is not
    // cancellable the work cannot stop safely, so no way to ask it is offered.
    virtual void begin(const QString& step, std::int64_t total, ProgressUnit unit, bool cancellable) = 0;
    // count more units of the step are done.
    virtual void advance(std::int64_t count) = 0;
    // Whether the user has asked the work to stop, during a step that can stop.
    virtual bool cancelRequested() = 0;
};

// Thrown where work stops because the user asked it to. It is no failure, so it is not a
// runtime_error: handlers that add context to failures let it pass untouched.
class Cancelled : public std::exception {
public:
    const char* what() const noexcept override { return "Cancelled"; }
};

// Throws Cancelled when the user has asked the work to stop; work calls it only where
// stopping leaves nothing half done.
void stopIfCancelled(Progress& progress);

// Reports to nobody and never asks to stop.
Progress& noProgress();

// A count as a progress display shows it: "12", or a size such as "1.5 MiB".
QString progressCount(std::int64_t count, ProgressUnit unit);
