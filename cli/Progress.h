#pragma once

#include <QString>

#include <mutex>

// "label 12/64" rewritten in place on stderr while work goes on, only when stderr is a
// terminal; nothing at all otherwise, so scripts and logs see clean output. A total of 0 is
// work that cannot be counted: the label alone stands until the work ends. Thread-safe.
class Progress {
public:
    Progress(const QString& label, int total);
    ~Progress();
    void step();

private:
    QString label;
    int total;
    int done = 0;
    bool shown;
    bool lineOpen = false;
    std::mutex mutex;
};
