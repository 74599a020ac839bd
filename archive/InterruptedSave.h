#pragma once

#include <QString>
#include <QStringList>

// What saves that were killed part-way left beside an archive. A staging folder that holds
// no previous archive file only ever held an unfinished new copy; one that holds the
// previous files of an archive now missing or incomplete can put them back.
struct InterruptedSaves {
    QStringList unfinished;
    QString restorable;
};

// Looks at the staging folders beside imgPath. Folders of saves still running (their lock
// is held) and folders that do not name their target are left out.
InterruptedSaves findInterruptedSaves(const QString& imgPath);

// Moves the previous archive files in folder back to imgPath (and its .dir), setting aside
// whatever half-saved file is there, then removes the folder.
void restoreInterruptedSave(const QString& folder, const QString& imgPath);
