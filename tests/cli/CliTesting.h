#pragma once

#include "archive/ImgArchive.h"
#include "samples/DemoAssets.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// What one run of the real kelvane program gave back.
struct CliRun {
    int status = -1;
    QString out;
    QString err;
};

// Runs kelvane with arguments in folder, stdout and stderr captured (so neither is a terminal).
inline CliRun runCli(const QString& folder, const QStringList& arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral(KLVN_CLI_PROGRAM), arguments);
    process.closeWriteChannel();
    CliRun run;
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.status = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Every file below folder with its bytes, to show that a failed command changed nothing.
inline QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString path = dir.filePath(name);
        if (QFileInfo(path).isDir()) {
            const auto inner = snapshot(path);
            for (auto it = inner.begin(); it != inner.end(); ++it)
                files.insert(name + '/' + it.key(), it.value());
        } else {
            files.insert(name, fileBytes(path));
        }
    }
    return files;
}

// A temporary folder holding fresh copies of the demo archives (written once per run).
struct CliFolder {
    QTemporaryDir dir;
    QString path = dir.path();
    QString vc = dir.filePath("demo.img");
    QString sa = dir.filePath("demo-sa.img");
    CliFolder()
    {
        static QTemporaryDir written;
        static const bool ready = (writeDemoArchives(written.path()), true);
        Q_UNUSED(ready);
        for (const char* file : {"demo.img", "demo.dir", "demo-sa.img"})
            EXPECT_TRUE(QFile::copy(written.filePath(file), dir.filePath(file))) << file;
    }
    QString file(const QString& name) const { return dir.filePath(name); }
    CliRun run(const QStringList& arguments) const { return runCli(path, arguments); }
};

// Entry index by exact name, -1 when absent.
inline qsizetype entryIndex(const ImgArchive& archive, const QString& name)
{
    for (qsizetype i = 0; i < archive.entries.size(); ++i)
        if (archive.entries[i].name == name)
            return i;
    return -1;
}
