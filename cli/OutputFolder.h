#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

// Where a batch writes its files: the folder is made (when missing) only by create, once the
// batch knows it will write; each claimed name is used
// once (a repeat becomes 2_name, 3_name, ... as the window's Extract does), and a file already
// on disk is refused unless force is set.
class OutputFolder {
public:
    OutputFolder(const QString& folder, bool force);
    // The path for this file name; throws "path: Already exists ..." when refused.
    QString claim(const QString& fileName);
    void create();

private:
    QString folder;
    bool force;
    QSet<QString> taken;
};

// Refuses an existing output file unless force is set, and always a file this run reads or
// anything but a file.
void refuseExisting(const QString& path, bool force);
// The same without the check against files read, for a file converted in place.
void refuseReplacing(const QString& path, bool force);

// Writes one output file whole, never over a file this run reads; a failure names the file.
void writeOutputFile(const QString& path, const QByteArray& bytes);
