/*
 * Turns the single command-line argument into an absolute folder and has the demo archives written
 * there. Exit code 2 means wrong usage, 1 a std::runtime_error whose text goes to stderr.
 */
#include "samples/DemoAssets.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <stdexcept>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: klvn-demo OUTPUT_FOLDER\n");
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    try {
        writeDemoArchives(folder);
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "klvn-demo: %s\n", error.what());
        return 1;
    }
    std::printf("wrote %s/demo.img, demo.dir and demo-sa.img\n", qPrintable(folder));
    return 0;
}
