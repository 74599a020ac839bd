/*
 * Keeps undo and redo as whole states, not as reversed steps. edit takes an EditState before and
 * after a change and records the pair; undo and redo fetch a state and restoreEdit puts it back
 * without recording a new edit. Each path ends with showHistory bringing the two menu actions up
 * to date.
 */
#include "app/MainWindow.h"

#include <QAction>
#include <QListWidget>
#include <QStatusBar>

void MainWindow::edit(const QString& name, const std::function<void()>& change)
{
    const EditState before = editState();
    change();
    // Not reached when change throws, so a failed change leaves no step in the history.
    recordEdit(history, {name, before, editState()});
    showHistory();
}

void MainWindow::commitEntries(const QString& name, const QList<ImgEntry>& edited, int row)
{
    edit(name, [&] {
        document.archive.entries = edited;
        setModified(true);
        refreshEntryList(row);
    });
}

EditState MainWindow::editState() const
{
    // The block row is -1 when no dictionary is open.
    return {document.archive.entries, document.modified, document.currentIndex,
            document.package.blocks.isEmpty() ? -1 : blocks.blockList->currentRow()};
}

void MainWindow::undo()
{
    // The name is read before undoEdit moves the history on, as it would then belong to another
    // step.
    const QString name = undoName(history);
    if (const std::optional<EditState> state = undoEdit(history))
        restoreEdit(*state, QStringLiteral("Undone: ") + name);
}

void MainWindow::redo()
{
    const QString name = redoName(history);
    if (const std::optional<EditState> state = redoEdit(history))
        restoreEdit(*state, QStringLiteral("Redone: ") + name);
}

void MainWindow::restoreEdit(const EditState& state, const QString& message)
{
    document.archive.entries = state.entries;
    setModified(state.modified);
    showHistory();
    refreshEntryList(state.entryRow, state.blockRow);
    statusBar()->showMessage(message);
}

void MainWindow::showHistory()
{
    const auto name = [](QAction* action, const QString& verb, const QString& edit) {
        action->setText(edit.isEmpty() ? verb : verb + QLatin1Char(' ') + edit);
        action->setEnabled(!edit.isEmpty());
    };
    name(header.undoAction, QStringLiteral("Undo"), undoName(history));
    name(header.redoAction, QStringLiteral("Redo"), redoName(history));
}

void MainWindow::markClean()
{
    setModified(false);
    // Recorded states carry their own modified flag, which would no longer fit, so nothing before
    // this point can be undone.
    history = EditHistory();
    showHistory();
}
