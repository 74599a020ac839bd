// kelvane's IMG commands at scale. Name lookups: extracting 16,000 entries of a 16,000-entry
// archive by name (in archive order, another letter case) against extracting them all without
// names, the same files written in the same order; the lookup is the only difference. The
// files go to /dev/shm where it exists: on a disk, syncing 16,000 small files would drown it.
// Memory: the peak resident size of `img list --json` on a 1,000,000-entry VER2 archive
// against the plain listing of the same archive.
// Usage: bench_img_cli [KELVANE] (another build of the program, to compare before and after).

#include "Timing.h"
#include "support/ImgBuilder.h"

#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

QByteArray program = KLVN_CLI_PROGRAM;

// Runs kelvane with its output thrown away; wall seconds and peak resident KiB.
std::pair<double, long> runKelvane(const QStringList& arguments)
{
    std::vector<QByteArray> owned = {program};
    for (const QString& argument : arguments)
        owned.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : owned)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = BenchClock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int devNull = ::open("/dev/null", O_WRONLY);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "kelvane %s failed\n", qPrintable(arguments.join(' ')));
        std::exit(1);
    }
    return {secondsSince(start), usage.ru_maxrss};
}

QString entryName(int i)
{
    return QStringLiteral("entry%1.dat").arg(i, 5, 10, QLatin1Char('0'));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        program = argv[1];
    QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/klvn-bench-XXXXXX")
                                                              : QDir::tempPath() + QStringLiteral("/klvn-bench-XXXXXX"));
    constexpr int Entries = 16000;
    QList<FixtureEntry> entries;
    for (int i = 0; i < Entries; ++i)
        entries.append({entryName(i).toLatin1(), QByteArray::number(i)});
    const QString archive = dir.filePath("names.img");
    writeFixtureFile(archive, ver2Archive(entries));
    QStringList named = {QStringLiteral("img"), QStringLiteral("extract"), archive};
    for (int i = 0; i < Entries; ++i)
        named.append(entryName(i).toUpper());
    const QStringList all = {QStringLiteral("img"), QStringLiteral("extract"), archive};

    std::vector<double> ratios;
    for (int round = 0; round < 3; ++round) {
        const QString outA = dir.filePath("a"), outB = dir.filePath("b");
        const double byName = runKelvane(named + QStringList{"-o", outA}).first;
        const double everything = runKelvane(all + QStringList{"-o", outB}).first;
        QDir(outA).removeRecursively();
        QDir(outB).removeRecursively();
        ratios.push_back(byName / everything);
        std::printf("round %d: 16,000 names %.2f s, all entries %.2f s\n", round + 1, byName, everything);
    }
    std::printf("img extract of 16,000 entries by name: %.2fx (min) %.2fx (median) extracting them all "
                "without names (goal: about 1x)\n",
                *std::min_element(ratios.begin(), ratios.end()), median(ratios));

    // A million empty entries: only the directory, all pointing at the first data sector.
    constexpr int Many = 1000000;
    QList<Ver2Record> records;
    records.reserve(Many);
    const std::uint32_t dataSector = std::uint32_t((8 + 32 * std::int64_t(Many) + 2047) / 2048);
    for (int i = 0; i < Many; ++i)
        records.append({dataSector, 0, 0, QByteArrayLiteral("e") + QByteArray::number(i)});
    QByteArray big = ver2Header(records);
    records.clear();
    big.append(QByteArray(qsizetype(dataSector) * 2048 - big.size(), '\0'));
    const QString million = dir.filePath("million.img");
    writeFixtureFile(million, big);
    big.clear();
    std::vector<double> memory;
    long jsonKiB = 0, plainKiB = 0;
    for (int round = 0; round < 3; ++round) {
        jsonKiB = runKelvane({"img", "list", million, "--json"}).second;
        plainKiB = runKelvane({"img", "list", million}).second;
        memory.push_back(double(jsonKiB) / double(plainKiB));
    }
    std::printf("img list --json of 1,000,000 entries: peak %ld MiB, %.2fx (min) %.2fx (median) the plain "
                "listing's %ld MiB\n",
                jsonKiB / 1024, *std::min_element(memory.begin(), memory.end()), median(memory), plainKiB / 1024);
    return 0;
}
