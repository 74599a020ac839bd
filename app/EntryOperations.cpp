/*
 * Adds, replaces, removes and extracts archive entries for the window. The three edits share one
 * path: they change a copy of the entry list and hand it to commitEntries with the edit's name and
 * the row to show, so a cancelled dialog or a failed read leaves the document as it was.
 * Extraction only reads the archive and writes files. Errors leave these methods as exceptions,
 * which is why dropFiles calls addFiles through guarded.
 */
#include "app/MainWindow.h"

#include "archive/EntryImport.h"
#include "archive/ImgArchive.h"
#include "archive/NameRules.h"
#include "archive/AssetFile.h"
#include "renderware/Progress.h"
#include "renderware/CountText.h"
#include "renderware/Require.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QStandardPaths>
#include <QStatusBar>

namespace {

const QString ExtractingStep = QStringLiteral("Extracting entries");

} // namespace

// Tells the user which files a cancelled run left on disk. written holds the names finished so far
// and count the number planned; the verb follows written, so one finished file reads "was" and
// none or several read "were".
void MainWindow::reportCancelled(const QString& action, const QStringList& written, qsizetype count,
                                 const QString& folder)
{
    const QString cancelled = action + QStringLiteral(" cancelled");
    statusBar()->showMessage(cancelled);
    dialogs().information(this, cancelled,
                          QStringLiteral("%1 of %2 %3 written to %4.")
                              .arg(written.size())
                              .arg(countText(count, "file", "files"),
                                   written.size() == 1 ? QStringLiteral("was") : QStringLiteral("were"),
                                   QDir::toNativeSeparators(folder)),
                          written.join(QLatin1Char('\n')));
}

// Keeps the document's flag, the window's modified mark and the Save button in step. Setting
// document.modified alone would leave the other two stale.
void MainWindow::setModified(bool modified)
{
    document.modified = modified;
    setWindowModified(modified);
    header.saveButton->setEnabled(modified);
}

void MainWindow::addEntries()
{
    const QStringList paths = dialogs().openFileNames(this, QStringLiteral("Add entries"), startPath(FileAction::Add), QString());
    if (paths.isEmpty())
        return;
    rememberFolder(FileAction::Add, paths.front());
    addFiles(paths);
}

// Shared by the file dialog and by files dropped on the window. Throws on the first file that has
// a bad name, is already present or cannot be read.
void MainWindow::addFiles(const QStringList& paths)
{
    // Names are compared in lower case, and each accepted file joins the set. Choosing "Car.dff"
    // and "car.DFF" from two folders therefore fails at the second, even if the archive held
    // neither.
    QSet<QString> taken;
    for (const ImgEntry& entry : document.archive.entries)
        taken.insert(entry.name.toLower());

    // Every file is checked and read before the document.archive changes, so one bad file adds nothing.
    QList<ImgEntry> pending;
    for (const QString& path : paths) {
        const QString name = QFileInfo(path).fileName();
        try {
            validateName(name, ImgNameLongest);
        } catch (const std::runtime_error& error) {
            // Among several chosen files the message alone would not say which one.
            fail(name + QStringLiteral(": ") + errorMessage(error));
        }
        require(!taken.contains(name.toLower()), QStringLiteral("Already present: ") + name + QStringLiteral(". Use Replace."));
        taken.insert(name.toLower());
        pending.append(inMemoryEntry(name, readImport(path)));
    }

    // The old entry count is the row of the first new entry: with 10 entries, three added files
    // take rows 10 to 12 and row 10 is passed on.
    QList<ImgEntry> edited = document.archive.entries;
    edited.append(pending);
    commitEntries(pending.size() == 1 ? QStringLiteral("Add entry") : QStringLiteral("Add entries"), edited,
                  int(document.archive.entries.size()));
    statusBar()->showMessage(pending.size() == 1 ? QStringLiteral("Added ") + pending.front().name
                                                 : QStringLiteral("Added %1 entries").arg(pending.size()));
}

void MainWindow::replaceEntry()
{
    if (document.currentIndex < 0)
        return;
    const QString name = document.archive.entries.at(document.currentIndex).name;
    const QString suggested = sanitiseFileName(name);
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    QString folder = document.lastFolder.isEmpty() ? desktop : document.lastFolder;
    // Prefers the last used folder, but moves to the desktop when a file with the entry's name is
    // there and not in that folder. The dialog then opens on a likely replacement.
    if (!QFileInfo::exists(QDir(folder).filePath(suggested)) && QFileInfo::exists(QDir(desktop).filePath(suggested)))
        folder = desktop;

    const QString path = dialogs().openFileName(this, QStringLiteral("Replacement for ") + name,
                                                QDir(folder).filePath(suggested), QString());
    if (path.isEmpty())
        return;
    document.lastFolder = QFileInfo(path).absolutePath();
    // The entry keeps its own name whatever the chosen file is called.
    QList<ImgEntry> edited = document.archive.entries;
    edited[document.currentIndex] = inMemoryEntry(name, readImport(path));
    commitEntries(QStringLiteral("Replace entry"), edited, document.currentIndex);
    statusBar()->showMessage(QStringLiteral("Replaced ") + name + QStringLiteral(" with ") + QFileInfo(path).fileName());
}

void MainWindow::extractEntries()
{
    const QList<QListWidgetItem*> selected = entries.archiveList->selectedItems();
    if (selected.isEmpty())
        return;
    // A single entry gets a save dialog, where the user can rename it; several get a folder and
    // keep their names as far as possible.
    if (selected.size() == 1) {
        // List rows serve as indexes into the archive's entries, so the list must keep the
        // archive's order and hold every entry. Filtering respects this because it hides rows and
        // does not remove them.
        const int index = entries.archiveList->row(selected.front());
        const QString path = dialogs().saveFileName(
            this, QStringLiteral("Extract"),
            startPath(FileAction::Extract, sanitiseFileName(document.archive.entries.at(index).name)), QString());
        if (path.isEmpty())
            return;
        rememberFolder(FileAction::Extract, path);
        writeAssetFile(path, readEntryData(document.archive, index));
        return;
    }

    const QString folder =
        dialogs().existingDirectory(this, QStringLiteral("Extract selected files"), startPath(FileAction::Extract));
    if (folder.isEmpty())
        return;
    rememberFolder(FileAction::Extract, folder, true);
    auto progress = dialogs().progress(this, QStringLiteral("Extract selected files"));
    progress->begin(ExtractingStep, selected.size(), ProgressUnit::Items, true);
    QStringList written;
    for (QListWidgetItem* item : selected) {
        // Between files: every file written so far is whole.
        if (progress->cancelRequested()) {
            // Closes the progress dialog before the report opens, so the two are not on screen
            // together.
            progress.reset();
            reportCancelled(QStringLiteral("Extract"), written, selected.size(), folder);
            return;
        }
        // Asks for a path not yet in use, as no overwrite question is put to the user here. The
        // name written can thus differ from the entry's, so the report lists the target's name.
        const QString target = unusedFilePath(folder, sanitiseFileName(item->text()));
        writeAssetFile(target, readEntryData(document.archive, entries.archiveList->row(item)));
        written.append(QFileInfo(target).fileName());
        progress->advance(1);
    }
    statusBar()->showMessage(QStringLiteral("Extracted ") + countText(selected.size(), "file", "files"));
}

void MainWindow::removeEntry()
{
    if (document.currentIndex < 0)
        return;
    const QString name = document.archive.entries.at(document.currentIndex).name;
    // Only an explicit Yes removes the entry, and No is the default button.
    if (dialogs().question(this, QStringLiteral("Remove entry"),
                           QStringLiteral("Remove ") + name + QStringLiteral(" from this copy?"),
                           QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    QList<ImgEntry> edited = document.archive.entries;
    edited.removeAt(document.currentIndex);
    // The entry that moves up into this row is another package: its blocks start unfiltered.
    blocks.blockFilter->clear();
    // The same row now holds the next entry. Removing row 4 of 5 gives min(4, 3) = 3, the new last
    // one; removing the sole entry gives min(0, -1) = -1, nothing shown.
    commitEntries(QStringLiteral("Remove entry"), edited, std::min(document.currentIndex, int(edited.size()) - 1));
}
