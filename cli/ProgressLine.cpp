/*
 * Draws a stderr line whose step, count and unit can change while work runs. begin and advance
 * take the lock and call show, which redraws from the shared fields. show itself takes no lock,
 * because one thread must not lock a std::mutex twice.
 */
#include "cli/ProgressLine.h"

#include "cli/Console.h"

#include <cstdio>

namespace {

void write(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace

ProgressLine::ProgressLine(const QString& label, int total)
    : label(label), total(total), shown(stderrIsTerminal() && total != 1)
{
    show();
}

ProgressLine::~ProgressLine()
{
    if (lineOpen)
        write(QStringLiteral("\n"));
}

void ProgressLine::begin(const QString& name, std::int64_t count, ProgressUnit countUnit, bool)
{
    std::lock_guard lock(mutex);
    step = name;
    total = count;
    done = 0;
    unit = countUnit;
    show();
}

void ProgressLine::advance(std::int64_t count)
{
    std::lock_guard lock(mutex);
    done += count;
    if (total > 0)
        show();
}

void ProgressLine::show()
{
    if (!shown)
        return;
    QString text = step.isEmpty() ? label : label + QLatin1Char(' ') + step;
    if (total > 0)
        text += QLatin1Char(' ') + progressCount(done, unit) + QLatin1Char('/') + progressCount(total, unit);
    const qsizetype length = text.size();
    // A carriage return leaves the old characters in place, so an open line is padded: after 20
    // characters, a text of 15 gains 5 spaces.
    write(QLatin1Char('\r') + text.leftJustified(lineOpen ? written : 0));
    written = length;
    lineOpen = total == 0 || done < total;
    if (!lineOpen)
        write(QStringLiteral("\n"));
}
