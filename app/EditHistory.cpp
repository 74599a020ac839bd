/*
 * Moves edit steps between two stacks: undo hands back a step's before state, redo its after
 * state, and a new edit empties the redo side. The functions only return the state; applying it to
 * the document is left to the caller.
 */
#include "app/EditHistory.h"

void recordEdit(EditHistory& history, const EditStep& step)
{
    history.done.append(step);
    history.undone.clear();
}

std::optional<EditState> undoEdit(EditHistory& history)
{
    if (history.done.isEmpty())
        return std::nullopt;
    history.undone.append(history.done.takeLast());
    return history.undone.last().before;
}

std::optional<EditState> redoEdit(EditHistory& history)
{
    if (history.undone.isEmpty())
        return std::nullopt;
    history.done.append(history.undone.takeLast());
    return history.done.last().after;
}

QString undoName(const EditHistory& history)
{
    return history.done.isEmpty() ? QString() : history.done.last().name;
}

QString redoName(const EditHistory& history)
{
    return history.undone.isEmpty() ? QString() : history.undone.last().name;
}
