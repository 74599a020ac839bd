#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A set of output files that appears whole or not at all: each file is written into a staging
// folder inside the output folder (so every move stays on one file system), and only once all
// are written are they moved into place, files they replace set aside until the last one is in.
// A failure puts back what was moved and leaves the folder as it was.
class StagedOutput {
public:
    // Makes the folder when missing (and removes it again when nothing arrives in it).
    explicit StagedOutput(const QString& folder);
    ~StagedOutput();

    // Writes one file of the set into the staging folder; a failure names target.
    void write(const QString& target, const QByteArray& bytes);
    // Moves every written file to its target.
    void commit();

private:
    struct File {
        QString staged;
        QString target;
    };
    QString folder;
    bool madeFolder = false;
    std::unique_ptr<QTemporaryDir> staging;
    QList<File> files;
};
