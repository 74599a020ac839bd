/*
 * Clears up after interrupted saves of one archive. A single search sorts the folders into three
 * groups: unfinished ones are removed without a question, a restorable one is offered for putting
 * back, and leftovers are offered for removal. The text said carries the latest status message
 * through these steps, so a later one replaces an earlier one in the result.
 */
#include "app/SaveRecovery.h"

#include "app/Dialogs.h"
#include "archive/InterruptedSave.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStatusBar>

namespace {

// Offers to remove folders nothing needs any more, each shown with its size: an interrupted
// save can leave a whole copy of an archive behind.
QString removeLeftovers(Dialogs& dialogs, QWidget* parent, QStatusBar* status, const QString& imgPath,
                        const QStringList& leftovers, const QString& said)
{
    // Without leftovers, or without consent, the caller's message passes through unchanged.
    if (leftovers.isEmpty())
        return said;
    // Two lists for two uses: bare folder names with sizes for the question, which names the
    // parent folder once, and full paths for the status message.
    QStringList lines, shown;
    for (const QString& folder : leftovers) {
        shown.append(QDir::toNativeSeparators(folder));
        lines.append(QFileInfo(folder).fileName() + QStringLiteral(" — ")
                     + QLocale().formattedDataSize(folderBytes(folder)));
    }
    const QFileInfo archive(imgPath);
    // No is the default here, so a bare Enter deletes nothing.
    if (dialogs.question(parent, QStringLiteral("Remove leftover save folders?"),
                         QStringLiteral("Interrupted saves left these folders in ")
                             + QDir::toNativeSeparators(archive.absolutePath()) + QStringLiteral(", beside ")
                             + archive.fileName() + QStringLiteral(":\n\n") + lines.join(QLatin1Char('\n'))
                             + QStringLiteral("\n\nThe archive does not need them. Remove them?"),
                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return said;
    for (const QString& folder : leftovers)
        QDir(folder).removeRecursively();
    const QString removed = QStringLiteral("Removed leftover save folders: ") + shown.join(QStringLiteral(", "));
    status->showMessage(removed);
    return removed;
}

} // namespace

QString recoverInterruptedSaves(Dialogs& dialogs, QWidget* parent, QStatusBar* status, const QString& imgPath)
{
    const InterruptedSaves found = findInterruptedSaves(imgPath);
    QString said;
    if (!found.unfinished.isEmpty()) {
        QStringList shown;
        for (const QString& folder : found.unfinished)
            shown.append(QDir::toNativeSeparators(folder));
        // The message is composed and shown before the folders are deleted.
        said = QStringLiteral("Removed unfinished save folders: ") + shown.join(QStringLiteral(", "));
        status->showMessage(said);
        for (const QString& folder : found.unfinished)
            QDir(folder).removeRecursively();
    }
    // Yes is the default, unlike in the leftovers question, because the archive on disk is
    // incomplete. Declining changes nothing and goes on to the leftovers.
    if (!found.restorable.isEmpty()) {
        const QString previous = QDir::toNativeSeparators(found.restorable);
        if (dialogs.question(parent, QStringLiteral("Restore archive?"),
                             QStringLiteral("Saving ") + QDir::toNativeSeparators(imgPath)
                                 + QStringLiteral(" was interrupted and left it incomplete. Put back its previous "
                                                  "version, kept in ")
                                 + previous + QStringLiteral("?"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
            == QMessageBox::Yes) {
            restoreInterruptedSave(found.restorable, imgPath);
            said = QStringLiteral("Restored ") + QDir::toNativeSeparators(imgPath) + QStringLiteral(" from ") + previous;
            status->showMessage(said);
        }
    }
    // Comes last, so the user has already answered the restore question when asked about deleting
    // folders. The list is the one found at the start; it is not searched again after a restore.
    return removeLeftovers(dialogs, parent, status, imgPath, found.leftovers, said);
}
