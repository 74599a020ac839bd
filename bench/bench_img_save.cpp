// Staged save of a 1 GiB, 2,000-entry archive onto itself, against copying the same .img
// with cp and comparing it with cmp in the same run; and the save's peak memory against
// 64 MiB plus the largest entry. The archive lives in /tmp and is deleted afterwards.
#include "Timing.h"
#include "archive/ImgArchive.h"
#include "archive/StagedSave.h"
#include "renderware/ByteCursor.h"
#include "renderware/ByteWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int Entries = 2000;
// One 64 MiB entry, so the memory goal's "largest entry" is a real size, and 1,999 of
// 245 sectors: about 1 GiB in all.
constexpr int LargeEntry = 1000;
// Either size has to fit 16 bits, because a VER2 record stores its sector count with appendU16;
// 65,535 sectors is the ceiling.
constexpr std::int64_t LargeSectors = 32768;
constexpr std::int64_t EntrySectors = 245;

std::int64_t sectorsOf(int entry)
{
    return entry == LargeEntry ? LargeSectors : EntrySectors;
}
constexpr std::int64_t TotalBytes = (LargeSectors + (Entries - 1) * EntrySectors) * SectorBytes;

// Writes the archive directly (header, records, data of varied bytes) so the program's
// writer is only timed inside the save.
bool makeArchive(const QString& path, ArchiveKind kind)
{
    QByteArray directory;
    // VER2 keeps its directory at the front of the .img, so data starts at the next whole sector:
    // 8 + 32 × 2,000 = 64,008 bytes, rounded up to sector 32. The other layout has a separate .dir
    // file and its data starts at sector 0.
    const std::int64_t first = kind == ArchiveKind::ImgVer2 ? (ImgVer2HeaderBytes + ImgRecordBytes * Entries + SectorBytes - 1) / SectorBytes : 0;
    if (kind == ArchiveKind::ImgVer2) {
        directory = QByteArray(ImgVer2Signature, ImgVer2SignatureBytes);
        appendU32(directory, Entries);
    }
    // Entries lie back to back. The step adds the current entry's size and only then advances i,
    // so in VER2 entry 0 starts at sector 32 and entry 1 at 32 + 245 = 277.
    for (std::int64_t i = 0, sector = first; i < Entries; sector += sectorsOf(int(i++))) {
        appendU32(directory, std::uint32_t(sector));
        // The size takes four bytes in both layouts, so records stay the same length: VER2 splits
        // them into a 16-bit count and a zero half, the other layout uses one 32-bit count.
        if (kind == ArchiveKind::ImgVer2) {
            appendU16(directory, std::uint16_t(sectorsOf(int(i))));
            appendU16(directory, 0);
        } else {
            appendU32(directory, std::uint32_t(sectorsOf(int(i))));
        }
        directory += fixedName(QStringLiteral("entry%1.dff").arg(i), int(ImgNameBytes));
    }
    QFile img(path);
    if (!img.open(QIODevice::WriteOnly))
        return false;
    if (kind == ArchiveKind::ImgVer2) {
        // Zeros fill the gap up to the first data sector, here 65,536 - 64,008 = 1,528 bytes;
        // without them every stored offset would be wrong.
        directory.append(QByteArray(first * SectorBytes - directory.size(), '\0'));
        if (img.write(directory) != directory.size())
            return false;
    } else {
        QFile dir(companionDirPath(path));
        if (!dir.open(QIODevice::WriteOnly) || dir.write(directory) != directory.size())
            return false;
    }
    for (int i = 0; i < Entries; ++i) {
        // One byte in each 4,096 is set from the entry number and its position, so neighbouring
        // entries differ: entry 3 has 3, 4, 5 and so on, wrapping at 256.
        QByteArray data(sectorsOf(i) * SectorBytes, '\0');
        for (qsizetype j = 0; j < data.size(); j += 4096)
            data[j] = char(i + j / 4096);
        if (img.write(data) != data.size())
            return false;
    }
    // Writes may still sit in QFile's buffer, so a full disk can show up only here.
    return img.flush();
}

double copyAndCompare(const QString& img, const QString& copy)
{
    const QString command = QStringLiteral("cp '%1' '%2' && cmp '%1' '%2'").arg(img, copy);
    const auto start = BenchClock::now();
    const int status = std::system(command.toLocal8Bit().constData());
    const double elapsed = secondsSince(start);
    // Removed outside the timing and before the status check, so a failed run leaves no copy
    // behind either.
    QFile::remove(copy);
    if (status != 0)
        throw std::runtime_error("cp + cmp failed");
    return elapsed;
}

// Saves in a child process, so its peak resident size is the save's alone.
double stagedSave(const QString& img, long& peakKiB)
{
    const auto start = BenchClock::now();
    const pid_t child = fork();
    // The child must leave through _exit on each path. Returning or throwing out of here would run
    // the destructor of main's QTemporaryDir in the child and delete the archive under the parent.
    if (child == 0) {
        try {
            ImgArchive archive = readImgArchive(img);
            saveArchiveStaged(archive);
            _exit(archive.entries.size() == Entries ? 0 : 3);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "save failed: %s\n", error.what());
            _exit(2);
        }
    }
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child; getrusage over all children would mix in cp and
    // cmp.
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("staged save failed");
    peakKiB = usage.ru_maxrss;
    return secondsSince(start);
}

void measure(const char* label, ArchiveKind kind, const QTemporaryDir& dir)
{
    const QString img = dir.filePath(QStringLiteral("big.img"));
    if (!makeArchive(img, kind))
        throw std::runtime_error("cannot write the test archive");
    // Times keep the fastest round and memory keeps the highest, so a single round over the budget
    // still shows. The second round works on the archive the first one saved.
    double baseline = 1e9, save = 1e9;
    long peak = 0;
    for (int round = 0; round < 2; ++round) {
        baseline = std::min(baseline, copyAndCompare(img, dir.filePath(QStringLiteral("copy.img"))));
        long roundPeak = 0;
        save = std::min(save, stagedSave(img, roundPeak));
        peak = std::max(peak, roundPeak);
    }
    const double peakMiB = peak / 1024.0;
    // 32,768 sectors are 64 MiB, so the budget comes to 128 MiB.
    const double budgetMiB = 64 + LargeSectors * SectorBytes / 1048576.0;
    std::printf("%-12s %d entries, %.3f GiB: staged save %.2f s, cp + cmp %.2f s, ratio %.2fx (goal <= 1.5x); "
                "peak memory %.1f MiB of 64 MiB + largest entry = %.1f MiB, ratio %.2f (goal <= 1)\n",
                label, Entries, TotalBytes / 1073741824.0, save, baseline, save / baseline, peakMiB,
                budgetMiB, peakMiB / budgetMiB);
    // Both layouts use the name big.img, so the pair is cleared before the next one is made. For
    // VER2 there is no .dir to remove and the call just returns false.
    QFile::remove(img);
    QFile::remove(companionDirPath(img));
}

} // namespace

int main()
{
    QTemporaryDir dir(QStringLiteral("/tmp/klvn-bench-save-XXXXXX"));
    if (!dir.isValid())
        return 1;
    try {
        measure("San Andreas", ArchiveKind::ImgVer2, dir);
        measure("Vice City", ArchiveKind::ImgDir, dir);
        std::printf("(the save also syncs its new files to the disk before swapping them in; cp does not)\n");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
