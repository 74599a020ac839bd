#include "app/MainWindow.h"

#include "app/SaveRecovery.h"
#include "archive/AssetFile.h"
#include "renderware/Require.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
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
        const QFileInfo info(path);
        // The suffix alone decides: an IMG under another name opens as a raw entry.
        ImgArchive next;
        QString recovered;
        if (info.suffix().toLower() == QLatin1String("img")) {
            recovered = recoverInterruptedSaves(dialogs(), this, statusBar(), path);
            next = readImgArchive(path);
        } else {
            const QByteArray bytes = readAssetFile(path);
            require(!bytes.isEmpty(), QStringLiteral("Empty file"));
            ImgEntry entry;
            entry.name = info.fileName();
            entry.data = bytes;
            next.entries.append(entry);
        }

        // Nothing above touched the current document; from here on the new one is committed.
        archive = next;
        documentPath = info.absoluteFilePath();
        setWindowModified(false);
        saveButton->setEnabled(false);
        setWindowTitle(info.fileName() + QStringLiteral(" [*] — KLVN"));
        archivePane->setVisible(!archive.archivePath.isEmpty());
        archiveTitle->setText(archive.kind == ArchiveKind::ImgVer2 ? QStringLiteral("SAN ANDREAS  •  IMG v2")
                                                                   : QStringLiteral("VICE CITY  •  IMG + DIR"));
        refreshEntryList(archive.entries.isEmpty() ? -1 : 0);
        if (!recovered.isEmpty())
            statusBar()->showMessage(recovered);
    });
}

bool MainWindow::confirmDiscard()
{
    if (!isWindowModified())
        return true;
    return dialogs().question(this, QStringLiteral("Unsaved changes"), QStringLiteral("Discard the changes in memory?"),
                              QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Cancel)
        == QMessageBox::Discard;
}

void MainWindow::refreshEntryList(int row)
{
    const QSignalBlocker blocker(archiveList);
    archiveFilter->clear();
    archiveList->clear();
    if (!archive.archivePath.isEmpty()) {
        for (const ImgEntry& entry : archive.entries)
            archiveList->addItem(entry.name);
        archiveList->setCurrentRow(row);
    }
    showEntry(row);
}

ArchiveKind MainWindow::documentKind() const
{
    return archive.archivePath.isEmpty() ? ArchiveKind::Standalone : archive.kind;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (confirmDiscard())
        event->accept();
    else
        event->ignore();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() == 1 && urls.front().isLocalFile())
        event->acceptProposedAction();
    else
        event->ignore();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty())
        return;
    event->acceptProposedAction();
    open(urls.front().toLocalFile());
}
