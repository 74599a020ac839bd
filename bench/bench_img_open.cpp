// Opening a 16,000-entry archive of each layout: time per open against reading the same
// directory bytes with one plain read, and bytes read against the directory's size.
#include "Timing.h"
#include "archive/ImgArchive.h"
#include "archive/ImgWriter.h"
#include "support/ReadCounter.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int Entries = 16000; // as many as the San Andreas game's largest archive
constexpr int Rounds = 50;

// Read bytes of one call, less what reading the counter itself costs.
long long readBy(const std::function<void()>& action)
{
    const long long a = bytesReadSoFar(), b = bytesReadSoFar();
    action();
    const long long c = bytesReadSoFar();
    return (c - b) - (b - a);
}

void measure(const char* label, ArchiveKind kind, const QString& path)
{
    {
        ImgArchive archive;
        archive.kind = kind;
        for (int i = 0; i < Entries; ++i) {
            ImgEntry e;
            e.name = QStringLiteral("entry%1.dff").arg(i);
            e.data = QByteArray(1 + i % 2000, char(i));
            archive.entries.append(e);
        }
        writeImgArchive(archive, path);
    }

    // The directory as stored: the .dir file, or VER2's header and records.
    const QString directoryFile = kind == ArchiveKind::ImgDir ? companionDirPath(path) : path;
    const qint64 directoryBytes = kind == ArchiveKind::ImgDir ? QFile(directoryFile).size() : 8 + 32LL * Entries;
    auto rawRead = [&] {
        QFile file(directoryFile);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || file.read(directoryBytes).size() != directoryBytes)
            std::abort();
    };

    qsizetype opened = 0;
    auto open = [&] { opened = readImgArchive(path).entries.size(); };
    const double openMs = medianMs(open, Rounds);
    const double rawMs = medianMs(rawRead, Rounds);
    const long long read = readBy(open);
    std::printf("%-12s %6lld entries  open %7.3f ms  plain directory read %7.3f ms  ratio %5.2fx  "
                "bytes read %lld / directory %lld = %.6f\n",
                label, static_cast<long long>(opened), openMs, rawMs, openMs / rawMs, read,
                static_cast<long long>(directoryBytes), double(read) / double(directoryBytes));
}

} // namespace

int main()
{
    QTemporaryDir dir(QStringLiteral("/tmp/klvn-bench-open-XXXXXX"));
    if (!dir.isValid())
        return 1;
    measure("Vice City", ArchiveKind::ImgDir, dir.filePath(QStringLiteral("vc.img")));
    measure("San Andreas", ArchiveKind::ImgVer2, dir.filePath(QStringLiteral("sa.img")));
    std::printf("(the Vice City open also reads the .img's first 4 bytes to tell the layouts apart)\n");
    return 0;
}
