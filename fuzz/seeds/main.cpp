/*
 * Writes the seed corpus to disk. Seed sources register themselves during static initialisation;
 * main then calls each set's make and writes seed0, seed1 and so on into a folder per target.
 */
#include "Seeds.h"

#include <QDir>
#include <QFile>

#include <cstdio>

namespace {
QList<SeedSet>& registry()
{
    // Being local to the function, the list is built on first use, whatever order the source files
    // initialise in.
    static QList<SeedSet> sets;
    return sets;
}
} // namespace

bool registerSeeds(SeedSet set)
{
    registry().append(std::move(set));
    return true;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: klvn-seeds CORPUS_FOLDER\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    for (const SeedSet& set : registry()) {
        const QString folder = root + "/" + set.target;
        QDir().mkpath(folder);
        int n = 0;
        for (const QByteArray& seed : set.make()) {
            QFile file(folder + QString("/seed%1").arg(n++));
            if (!file.open(QIODevice::WriteOnly) || file.write(seed) != seed.size()) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
                return 1;
            }
        }
    }
    return 0;
}
