#include "app/SaveRecovery.h"

#include "app/Dialogs.h"
#include "archive/InterruptedSave.h"

#include <QDir>
#include <QStatusBar>

QString recoverInterruptedSaves(Dialogs& dialogs, QWidget* parent, QStatusBar* status, const QString& imgPath)
{
    const InterruptedSaves found = findInterruptedSaves(imgPath);
    QString said;
    if (!found.unfinished.isEmpty()) {
        QStringList shown;
        for (const QString& folder : found.unfinished)
            shown.append(QDir::toNativeSeparators(folder));
        said = QStringLiteral("Removed unfinished save folders: ") + shown.join(QStringLiteral(", "));
        status->showMessage(said);
        for (const QString& folder : found.unfinished)
            QDir(folder).removeRecursively();
    }
    if (found.restorable.isEmpty())
        return said;
    const QString previous = QDir::toNativeSeparators(found.restorable);
    if (dialogs.question(parent, QStringLiteral("Restore archive?"),
                         QStringLiteral("Saving ") + QDir::toNativeSeparators(imgPath)
                             + QStringLiteral(" was interrupted and left it incomplete. Put back its previous version, "
                                              "kept in ")
                             + previous + QStringLiteral("?"),
                         QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        != QMessageBox::Yes)
        return said;
    restoreInterruptedSave(found.restorable, imgPath);
    said = QStringLiteral("Restored ") + QDir::toNativeSeparators(imgPath) + QStringLiteral(" from ") + previous;
    status->showMessage(said);
    return said;
}
