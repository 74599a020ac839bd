#pragma once

#include <QString>
#include <QStringList>

// What saves that were killed part-way left beside an archive. A staging folder that holds
// no previous archive file only ever held an unfinished new copy; one that holds the
// previous files of an archive now missing or incomplete can put them back.
struct InterruptedSaves {
    QStringList unfinished;
    QString restorable;
    // Folders nothing needs any more, yet possibly as large as an archive: those holding the
    // previous version of an archive that is complete, and those that no longer name their
    // archive (a kill while the folder was being removed).
    QStringList leftovers;
};

// Looks at the staging folders beside imgPath. Folders of saves still running (their lock
// is held) are left out, and so are folders naming no archive while any save there runs.
InterruptedSaves findInterruptedSaves(const QString& imgPath);

// Moves the previous archive files in folder back to imgPath (and its .dir), setting aside
// whatever half-saved file is there, then removes the folder.
void restoreInterruptedSave(const QString& folder, const QString& imgPath);

// The bytes of every file below folder.
qint64 folderBytes(const QString& folder);
