#include "cli/Progress.h"

#include "cli/Console.h"

#include <cstdio>

Progress::Progress(const QString& label, int total) : label(label), total(total), shown(stderrIsTerminal() && total > 1) {}

Progress::~Progress()
{
    if (shown && done > 0)
        std::fputs("\n", stderr);
}

void Progress::step()
{
    std::lock_guard lock(mutex);
    ++done;
    if (!shown)
        return;
    const QByteArray line = QStringLiteral("\r%1 %2/%3").arg(label).arg(done).arg(total).toUtf8();
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
    std::fflush(stderr);
}
