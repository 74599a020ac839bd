// Opening a 16,000-entry archive of each layout: time per open against reading the same
// directory bytes with one plain read, and against the same work done bare (read, then one
// loop making the entries without any checks), the three in turn each round (destruction of
// the previous result is not timed); time per entry; bytes read against the directory's size.
#include "Timing.h"
#include "archive/ImgArchive.h"
#include "archive/ImgWriter.h"
#include "support/ReadCounter.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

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

    const qint64 directoryStart = kind == ArchiveKind::ImgDir ? 0 : 8;
    QList<ImgEntry> bareEntries;
    auto bare = [&] {
        QFile file(directoryFile);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            std::abort();
        const QByteArray bytes = file.read(directoryBytes);
        QList<ImgEntry> entries;
        entries.reserve((bytes.size() - directoryStart) / 32);
        for (qsizetype at = directoryStart; at + 32 <= bytes.size(); at += 32) {
            const uchar* r = reinterpret_cast<const uchar*>(bytes.constData() + at);
            ImgEntry e;
            e.offset = qint64(r[0] | r[1] << 8 | r[2] << 16 | qint64(r[3]) << 24) * SectorBytes;
            e.size = qint64(r[4] | r[5] << 8) * SectorBytes;
            e.name = QString::fromLatin1(bytes.constData() + at + 8, qsizetype(qstrnlen(bytes.constData() + at + 8, 24)));
            entries.append(e);
        }
        bareEntries = std::move(entries);
    };
    ImgArchive opened;
    auto open = [&] { opened = readImgArchive(path); };

    // The three run in turn each round, on the same heap: each result replaces the previous
    // one, whose destruction is moved out of the timing.
    std::vector<double> openTimes, rawTimes, bareTimes;
    const auto timed = [](const std::function<void()>& action, std::vector<double>& times) {
        const auto start = BenchClock::now();
        action();
        times.push_back(secondsSince(start) * 1000.0);
    };
    open();
    rawRead();
    bare();
    for (int round = 0; round < Rounds; ++round) {
        ImgArchive previousArchive = std::move(opened);
        QList<ImgEntry> previousEntries = std::move(bareEntries);
        timed(open, openTimes);
        timed(rawRead, rawTimes);
        timed(bare, bareTimes);
    }
    const double openMs = median(openTimes), rawMs = median(rawTimes), bareMs = median(bareTimes);
    const auto fastest = [](const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); };
    const double openMin = fastest(openTimes), rawMin = fastest(rawTimes), bareMin = fastest(bareTimes);
    const qsizetype entryCount = opened.entries.size();
    const long long read = readBy([&] { readImgArchive(path); });
    std::printf("%-12s %6lld entries  open %7.3f ms (%5.1f ns per entry)  ratio to a plain directory read %5.2fx "
                "(min %5.2fx), to the same work bare %5.2fx (min %5.2fx)  bytes read %lld / directory %lld = %.6f\n",
                label, static_cast<long long>(entryCount), openMs, openMs * 1e6 / double(entryCount), openMs / rawMs,
                openMin / rawMin, openMs / bareMs, openMin / bareMin, read, static_cast<long long>(directoryBytes),
                double(read) / double(directoryBytes));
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
