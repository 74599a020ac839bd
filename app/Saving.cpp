#include "app/Saving.h"

#include "app/Adf.h"
#include "app/MainWindow.h"
#include "archive/AssetFile.h"
#include "renderware/Require.h"
#include "archive/StagedSave.h"

#include <QFileInfo>
#include <QPushButton>
#include <QStatusBar>

#include <exception>

QString askSaveCopyPath(Dialogs& dialogs, QWidget* parent, const QString& suggested, const QString& ext)
{
    const QString path = dialogs.saveFileName(parent, QStringLiteral("Save a copy"), suggested,
                                              ext.toUpper() + QStringLiteral(" (*.") + ext + QStringLiteral(")"));
    if (path.isEmpty())
        return {};
    // A file without suffix has no extension to add; a bare "." would only end the name.
    if (!ext.isEmpty() && QFileInfo(path).suffix().toLower() != ext)
        return path + QLatin1Char('.') + ext;
    return path;
}

void MainWindow::save()
{
    if (!isWindowModified() || documentPath.isEmpty())
        return;
    try {
        if (documentKind() == ArchiveKind::Standalone)
            writeAssetFile(documentPath, readEntryData(archive, 0));
        else
            saveArchiveStaged(archive);
    } catch (const std::exception& error) {
        const int SaveAs = 1;
        const int pressed = dialogs().choice(
            this, QMessageBox::Warning, QStringLiteral("Save failed"), errorMessage(error),
            {QStringLiteral("Cancel"), QStringLiteral("Save as…")},
            QStringLiteral("Your edits are still in memory. Close any program using the file or choose another "
                           "writable folder."));
        if (pressed == SaveAs)
            saveAs();
        return;
    }
    setWindowModified(false);
    saveButton->setEnabled(false);
    statusBar()->showMessage(QStringLiteral("Saved ") + documentPath);
}

void MainWindow::saveAs()
{
    if (documentKind() == ArchiveKind::Standalone) {
        if (currentIndex < 0)
            return;
        // Radio audio changes format on the way: ADF becomes MP3 and MP3 becomes ADF.
        const bool toMp3 = currentKind == QLatin1String("adf");
        const bool toAdf = currentKind == QLatin1String("mp3");
        const QString ext = toMp3 ? QStringLiteral("mp3") : toAdf ? QStringLiteral("adf") : currentKind;
        const bool converting = toMp3 || toAdf;
        const QString suggested =
            converting ? QFileInfo(archive.entries[currentIndex].name).completeBaseName() + QLatin1Char('.') + ext
                       : documentPath;
        const QString path = askSaveCopyPath(dialogs(), this, suggested, ext);
        if (path.isEmpty())
            return;
        const QByteArray bytes = readEntryData(archive, currentIndex);
        writeAssetFile(path, converting ? decodeAdf(bytes) : bytes);
        // A converted copy is another format; the document stays the file that was opened.
        if (!converting) {
            documentPath = QFileInfo(path).absoluteFilePath();
            archive.entries[currentIndex].name = QFileInfo(path).fileName();
            showEntry(currentIndex);
        }
        statusBar()->showMessage(QStringLiteral("Saved ") + path);
    } else {
        const QString path = askSaveCopyPath(dialogs(), this, archive.archivePath, QStringLiteral("img"));
        if (path.isEmpty())
            return;
        if (archive.kind == ArchiveKind::ImgDir) {
            const QFileInfo chosen(path);
            const QString companion =
                chosen.absolutePath() + QLatin1Char('/') + chosen.completeBaseName() + QStringLiteral(".dir");
            if (QFileInfo::exists(companion) && chosen != QFileInfo(archive.archivePath)
                && dialogs().question(this, QStringLiteral("Replace companion directory?"),
                                      QStringLiteral("Also replace ") + companion + QLatin1Char('?'),
                                      QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel)
                       != QMessageBox::Yes)
                return;
        }
        saveArchiveStaged(archive, path);
        documentPath = archive.archivePath;
        statusBar()->showMessage((archive.kind == ArchiveKind::ImgVer2 ? QStringLiteral("Saved San Andreas IMG to ")
                                                                       : QStringLiteral("Saved IMG and companion DIR to "))
                                 + path);
    }
    setWindowTitle(QFileInfo(documentPath).fileName() + QStringLiteral(" [*] — KLVN"));
    setWindowModified(false);
    saveButton->setEnabled(false);
}
