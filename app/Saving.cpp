/*
 * Writes the open document to disk and asks the questions that come before a write. save writes to
 * the document's own place and, when that fails, can hand over to saveAs, which gets its path from
 * askSaveCopyPath and writes either a single entry or the whole archive. Replacing is settled
 * before the write: by the dialog, with mayReplaceUnasked for an added suffix, or by
 * mayReplaceViceCityFiles for an archive of two files. The document's path, the title and the
 * clean mark change after the write, so a cancelled or failed one leaves them alone.
 */
#include "app/Saving.h"

#include "audio/Adf.h"
#include "app/MainWindow.h"
#include "archive/AssetFile.h"
#include "renderware/Progress.h"
#include "renderware/Require.h"
#include "archive/StagedSave.h"

#include <QFileInfo>
#include <QPushButton>
#include <QStatusBar>

#include <exception>

namespace {

const QString SaveCancelled = QStringLiteral("Save cancelled");

// Asks once before Save as replaces another Vice City archive's files: the .img, its companion
// .dir or both. The archive's own files are replaced without a question, as Save does.
bool mayReplaceViceCityFiles(Dialogs& dialogs, QWidget* parent, const QString& path, const QString& ownPath)
{
    const QFileInfo chosen(path);
    // QFileInfo compares the files meant, not the strings, so another spelling of the archive's
    // own path also passes without a question.
    if (chosen == QFileInfo(ownPath))
        return true;
    // Drops the last suffix alone: "maps.new.img" has the companion "maps.new.dir".
    const QString companion = chosen.absolutePath() + QLatin1Char('/') + chosen.completeBaseName() + QStringLiteral(".dir");
    const bool imgExists = chosen.exists();
    const bool dirExists = QFileInfo::exists(companion);
    if (!imgExists && !dirExists)
        return true;
    const QString title = imgExists ? QStringLiteral("Replace archive?") : QStringLiteral("Replace companion directory?");
    // With just the .dir present the user picked a free .img name and may not expect a loss, hence
    // "Also replace"; with both present one question names both.
    const QString text = !dirExists ? QStringLiteral("Replace ") + path + QLatin1Char('?')
        : !imgExists               ? QStringLiteral("Also replace ") + companion + QLatin1Char('?')
                                   : QStringLiteral("Replace ") + path + QStringLiteral(" and its companion ") + companion
                                         + QLatin1Char('?');
    return confirmReplace(dialogs, parent, title, text);
}

} // namespace

bool confirmReplace(Dialogs& dialogs, QWidget* parent, const QString& title, const QString& text)
{
    // Whatever answer is not Yes counts as a refusal.
    return dialogs.question(parent, title, text, QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel)
        == QMessageBox::Yes;
}

bool mayReplaceUnasked(Dialogs& dialogs, QWidget* parent, const QString& chosen, const QString& path)
{
    // The same file means no suffix was added, and the dialog has already asked about it. If
    // "skin" was chosen and became "skin.dff", the dialog saw "skin", so an existing "skin.dff" is
    // asked about below.
    if (QFileInfo(path) == QFileInfo(chosen) || !QFileInfo::exists(path))
        return true;
    return confirmReplace(dialogs, parent, QStringLiteral("Replace file?"), QStringLiteral("Replace ") + path + QLatin1Char('?'));
}

// ext has to be lower case, since the chosen suffix is lowered before the two are compared; with
// "DFF" here, "a.dff" would become "a.dff.DFF".
QString askSaveCopyPath(MainWindow& window, const QString& suggested, const QString& ext, ExistingFile existing)
{
    const QString chosen = window.dialogs().saveFileName(&window, QStringLiteral("Save a copy"), suggested,
                                                         ext.toUpper() + QStringLiteral(" (*.") + ext + QStringLiteral(")"),
                                                         nullptr, existing);
    // A file without suffix has no extension to add; a bare "." would only end the name.
    if (chosen.isEmpty() || ext.isEmpty() || QFileInfo(chosen).suffix().toLower() == ext)
        return chosen;
    // The suffix is added, not swapped: for "dff", "skin.txt" becomes "skin.txt.dff", while
    // "SKIN.DFF" is returned as typed.
    const QString path = chosen + QLatin1Char('.') + ext;
    // Where the caller decides, it looks at the path returned, so the question is not asked twice.
    if (existing == ExistingFile::DialogAsks && !mayReplaceUnasked(window.dialogs(), &window, chosen, path)) {
        window.statusBar()->showMessage(SaveCancelled);
        return {};
    }
    return path;
}

// Saves in place. A standalone file is written from entry 0, an archive through a staged save; a
// document without changes or without a path is left alone.
void MainWindow::save()
{
    if (!document.modified || document.documentPath.isEmpty())
        return;
    try {
        if (documentKind(document) == ArchiveKind::Standalone) {
            writeAssetFile(document.documentPath, readEntryData(document.archive, 0));
        } else {
            // Goes out of scope when an exception leaves this block, thus before the handlers
            // below open a box of their own.
            const auto progress = dialogs().progress(this, QStringLiteral("Saving ") + QFileInfo(document.documentPath).fileName());
            saveArchiveStaged(document.archive, {}, *progress);
        }
    } catch (const Cancelled&) {
        // Returning here skips markClean, so the edits still count as unsaved.
        statusBar()->showMessage(SaveCancelled);
        return;
    } catch (const std::exception& error) {
        // The position of "Save as…" in the button list below, counted from 0; change the two
        // together.
        const int SaveAs = 1;
        const int pressed = dialogs().choice(
            this, QMessageBox::Warning, QStringLiteral("Save failed"), errorMessage(error),
            {QStringLiteral("Cancel"), QStringLiteral("Save as…")},
            QStringLiteral("Your edits are still in memory. Close any program using the file or choose another "
                           "writable folder."));
        if (pressed == SaveAs)
            saveAs();
        // Also returns after saveAs, which does its own marking and messages. Going on would mark
        // the document clean even if the user cancelled there.
        return;
    }
    markClean();
    statusBar()->showMessage(QStringLiteral("Saved ") + document.documentPath);
}

// Saves under a path the user picks. The document then moves to the new file, except after a radio
// conversion, which leaves it on the file that was opened.
void MainWindow::saveAs()
{
    if (documentKind(document) == ArchiveKind::Standalone) {
        if (document.currentIndex < 0)
            return;
        // Radio audio changes format on the way: ADF becomes MP3 and MP3 becomes ADF.
        const bool toMp3 = document.currentKind == QLatin1String("adf");
        const bool toAdf = document.currentKind == QLatin1String("mp3");
        const QString ext = toMp3 ? QStringLiteral("mp3") : toAdf ? QStringLiteral("adf") : document.currentKind;
        const bool converting = toMp3 || toAdf;
        // A converted copy is suggested under the entry's name with the other suffix,
        // "station.adf" as "station.mp3"; other files suggest their own path.
        const QString suggested =
            converting ? startPath(FileAction::SaveCopy,
                                   QFileInfo(document.archive.entries[document.currentIndex].name).completeBaseName()
                                       + QLatin1Char('.') + ext)
                       : document.documentPath;
        const QString path = askSaveCopyPath(*this, suggested, ext);
        if (path.isEmpty())
            return;
        rememberFolder(FileAction::SaveCopy, path);
        const QByteArray bytes = readEntryData(document.archive, document.currentIndex);
        // The same call serves both directions, ADF to MP3 and back.
        writeAssetFile(path, converting ? decodeAdf(bytes) : bytes);
        // A converted copy is another format; the document stays the file that was opened.
        if (!converting) {
            // Needs the old path as well as the new one, so it has to run before documentPath is
            // overwritten.
            model->followDocument(document.documentPath, QFileInfo(path).absoluteFilePath());
            document.documentPath = QFileInfo(path).absoluteFilePath();
            document.archive.entries[document.currentIndex].name = QFileInfo(path).fileName();
            // Comes after the rename, so the entry is shown again under its new name.
            showEntry(document.currentIndex);
        }
        statusBar()->showMessage(QStringLiteral("Saved ") + path);
    } else {
        // A Vice City archive is two files; one question of ours covers both, so the dialog keeps quiet.
        const bool viceCity = document.archive.kind == ArchiveKind::ImgDir;
        const QString path = askSaveCopyPath(*this, document.archive.archivePath, QStringLiteral("img"),
                                             viceCity ? ExistingFile::CallerDecides : ExistingFile::DialogAsks);
        if (path.isEmpty())
            return;
        // The dialog asked nothing for this kind, so this is the one check between the chosen path
        // and the write.
        if (viceCity && !mayReplaceViceCityFiles(dialogs(), this, path, document.archive.archivePath)) {
            statusBar()->showMessage(SaveCancelled);
            return;
        }
        try {
            const auto progress = dialogs().progress(this, QStringLiteral("Saving ") + QFileInfo(path).fileName());
            saveArchiveStaged(document.archive, path, *progress);
        } catch (const Cancelled&) {
            // Only a cancel is handled here; other errors go on to the caller, with the document's
            // path and title still unchanged.
            statusBar()->showMessage(SaveCancelled);
            return;
        }
        // As above, the old path is handed over before it is replaced. The new one is read from
        // the archive after the save, not from path.
        model->followDocument(document.documentPath, document.archive.archivePath);
        document.documentPath = document.archive.archivePath;
        statusBar()->showMessage((document.archive.kind == ArchiveKind::ImgVer2 ? QStringLiteral("Saved San Andreas IMG to ")
                                                                       : QStringLiteral("Saved IMG and companion DIR to "))
                                 + path);
    }
    // Qt puts an asterisk at [*] while the window is flagged as modified and shows nothing there
    // otherwise.
    setWindowTitle(QFileInfo(document.documentPath).fileName() + QStringLiteral(" [*] — KLVN"));
    markClean();
}
