/*
 * Draws one counter line on stderr: the constructor decides once whether to show it, step redraws
 * it under the lock, and the destructor closes a line still open.
 */
#include "cli/Progress.h"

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

Progress::Progress(const QString& label, int total)
    : label(label), total(total), shown(stderrIsTerminal() && total != 1)
{
    if (shown && total == 0) {
        write(label);
        lineOpen = true;
    }
}

Progress::~Progress()
{
    if (lineOpen)
        write(QStringLiteral("\n"));
}

void Progress::step()
{
    std::lock_guard lock(mutex);
    ++done;
    if (!shown || total == 0)
        return;
    write(QStringLiteral("\r%1 %2/%3").arg(label, QString::number(done), QString::number(total)));
    // At 3/3 the line is ended here, so the destructor adds no second newline.
    lineOpen = done < total;
    if (!lineOpen)
        write(QStringLiteral("\n"));
}
