#include "app/MainWindow.h"

#include "app/SaveRecovery.h"
#include "app/FilteredList.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>

void MainWindow::chooseAndOpen()
{
    open(dialogs().openFileName(this, QStringLiteral("Open asset"), QString(),
                                QStringLiteral("Vice City and San Andreas PC (*.img *.txd *.ifp *.dff *.adf *.mp3)")));
}

void MainWindow::open(const QString& path)
{
    if (path.isEmpty() || !confirmDiscard())
        return;
    guarded([&] {
        // Only an archive is saved through a staging folder, so only an archive can have one
        // left behind by an interrupted save.
        const QString recovered = QFileInfo(path).suffix().toLower() == QLatin1String("img")
            ? recoverInterruptedSaves(dialogs(), this, statusBar(), path)
            : QString();
        Document next = readDocument(path);
        // Nothing above touched the current document; from here on the new one is committed.
        next.lastFolder = document.lastFolder;
        document = next;
        markClean();
        header.saveAsButton->setEnabled(true);
        entries.archiveFilter->clear();
        setWindowTitle(QFileInfo(document.documentPath).fileName() + QStringLiteral(" [*] — KLVN"));
        entries.archivePane->setVisible(!document.archive.archivePath.isEmpty());
        entries.archiveTitle->setText(document.archive.kind == ArchiveKind::ImgVer2
                                          ? QStringLiteral("SAN ANDREAS  •  IMG v2")
                                          : QStringLiteral("VICE CITY  •  IMG + DIR"));
        refreshEntryList(document.archive.entries.isEmpty() ? -1 : 0);
        if (!recovered.isEmpty())
            statusBar()->showMessage(recovered);
        // Arrow keys walk the entries, not the buttons.
        if (!entries.archivePane->isHidden())
            entries.archiveList->setFocus();
        else if (!blocks.blockPane->isHidden())
            blocks.blockList->setFocus();
    });
}

bool MainWindow::confirmDiscard()
{
    if (!document.modified)
        return true;
    const QMessageBox::StandardButton answer =
        dialogs().question(this, QStringLiteral("Unsaved changes"), QStringLiteral("Discard the changes in memory?"),
                           QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Save)
        return answer == QMessageBox::Discard;
    // The usual Save, with its offer of Save as when the file cannot be written; what was
    // asked for goes on only once the edits are on disk.
    guarded([this] {
        if (document.documentPath.isEmpty())
            saveAs();
        else
            save();
    });
    return !document.modified;
}

void MainWindow::refreshEntryList(int row, int blockRow)
{
    const QSignalBlocker blocker(entries.archiveList);
    entries.archiveList->clear();
    if (!document.archive.archivePath.isEmpty()) {
        for (const ImgEntry& entry : document.archive.entries)
            entries.archiveList->addItem(entry.name);
        // Edits keep the filter typed; a row it hides is not shown.
        row = keepFiltered(entries.archiveList, entries.archiveFilter->text(), row);
        entries.archiveList->setCurrentRow(row);
    }
    showEntry(row, blockRow);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (confirmDiscard())
        event->accept();
    else
        event->ignore();
}
