#pragma once

#include "archive/ImgArchive.h"

#include <QList>
#include <QString>

#include <optional>

// What an edit changes, and where the window stood: the entry list (its names, bytes and
// file offsets are shared with the document, so a copy costs one list of references), the
// modified mark, and the entry and block on show (-1: none).
struct EditState {
    QList<ImgEntry> entries;
    bool modified = false;
    int entryRow = -1;
    int blockRow = -1;
};

// One edit: its name as the Tools menu shows it, the state it started from and the one it left.
struct EditStep {
    QString name;
    EditState before;
    EditState after;
};

// The edits since the document last matched its file (oldest first) and the ones undone
// (the next to redo last). Untouched entries of a snapshot still read from the archive's
// file, so the window empties the history whenever it opens or saves.
struct EditHistory {
    QList<EditStep> done;
    QList<EditStep> undone;
};

// Records step as the latest edit; what was undone can no longer be redone.
void recordEdit(EditHistory& history, const EditStep& step);
// Takes back the latest edit and returns the state before it; nothing when none is left.
std::optional<EditState> undoEdit(EditHistory& history);
// Does the latest undone edit again and returns the state after it; nothing when none is left.
std::optional<EditState> redoEdit(EditHistory& history);
// The name of the edit undo (redo) would act on; empty when there is none.
QString undoName(const EditHistory& history);
QString redoName(const EditHistory& history);
