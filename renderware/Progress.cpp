/*
 * Supplies a reporter that ignores everything, a poll that turns a stop request into an exception,
 * and the text form of a count.
 */
#include "renderware/Progress.h"

#include <QLocale>

namespace {

class NoProgress : public Progress {
public:
    void begin(const QString&, std::int64_t, ProgressUnit, bool) override {}
    void advance(std::int64_t) override {}
    bool cancelRequested() override { return false; }
};

} // namespace

void stopIfCancelled(Progress& progress)
{
    if (progress.cancelRequested())
        throw Cancelled();
}

Progress& noProgress()
{
    static NoProgress none;
    return none;
}

QString progressCount(std::int64_t count, ProgressUnit unit)
{
    if (unit == ProgressUnit::Items)
        return QString::number(count);
    // The C locale keeps the decimal point whatever the system's language: 1536 gives "1.5 KiB".
    return QLocale::c().formattedDataSize(count, 1);
}
