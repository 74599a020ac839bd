// The rig tools' two buttons: "Weights…" (copy a compatible skin from a donor, or route a San
// Andreas ped with a 24-bone Vice City donor to the transfer) and "Transfer to VC…".
#include "app/ModelPage.h"

#include "app/MainWindow.h"
#include "app/Saving.h"
#include "archive/AssetFile.h"
#include "archive/ImgArchive.h"
#include "renderware/ChunkFraming.h"
#include "renderware/Require.h"
#include "rig/VcTransfer.h"
#include "rig/WeightCopy.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QStatusBar>

namespace {

// The wait cursor while a rig tool works; restored however the work ends.
struct WaitCursor {
    // Qt keeps override cursors on a stack, so each push here needs the one pop in the destructor,
    // also when the work leaves by an exception.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would pop the stack a second time and take away a cursor that something else had set.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

// Takes one of two ways after the donor is read. A transfer pair loads the donor as the reference
// and ends with a hint, writing nothing; any other donor has its weights copied into the shown
// entry's bytes, which go to a new file while the open document stays as it is. The weights are
// worked out before a filename is asked for, so a donor that fails costs the user no dialog.
void ModelPage::copyWeightsFromDonor()
{
    const ChosenEntry chosen = chooseModelFile();
    if (chosen.bytes.isEmpty())
        return;
    const Model donor = readModel(chosen.bytes);
    if (isTransferPair(shown.model(), donor, dffVersionStamp(chosen.bytes))) {
        loadReference(chosen.name, chosen.bytes);
        // The rebuilt bind matrices' notice stays up.
        if (!rebuildReferenceBind)
            shell.statusBar()->showMessage(
                QStringLiteral("Check the orange reference, adjust Match height if needed, then click Transfer to VC…"));
        return;
    }
    const Document& document = shell.openDocument();
    QByteArray weighted;
    {
        // The block ends the wait cursor before the save dialog opens.
        const WaitCursor wait;
        weighted = copyWeightsInFile(readEntryData(document.archive, document.currentIndex), donor);
    }
    const QString path = askSaveCopyPath(shell, shell.startPath(FileAction::Export, QStringLiteral("weighted.dff")),
                                         QStringLiteral("dff"), ExistingFile::CallerDecides);
    if (path.isEmpty())
        return;
    shell.rememberFolder(FileAction::Export, path);
    // The dialog was told to leave existing files to its caller, so a taken name is refused here
    // and not offered for replacement.
    require(!QFileInfo::exists(path), QStringLiteral("Use a new filename for experimental weights"));
    writeAssetFile(path, weighted);
    shell.statusBar()->showMessage(QStringLiteral("Saved ") + QFileInfo(path).fileName()
                                   + QStringLiteral(" with the donor's weights"));
}

// Writes the shown character, in its current pose, as a new file built with the loaded reference.
// The suggestion adds to the name without its last suffix: "ped.dff" gives "ped_vc.dff".
void ModelPage::transferShownToVc()
{
    const QString path = askSaveCopyPath(
        shell, shell.startPath(FileAction::Export, QFileInfo(name).completeBaseName() + QStringLiteral("_vc.dff")),
        QStringLiteral("dff"), ExistingFile::CallerDecides);
    if (path.isEmpty())
        return;
    shell.rememberFolder(FileAction::Export, path);
    // Checked ahead of the transfer, so a taken name is refused before the long work starts.
    require(!QFileInfo::exists(path), QStringLiteral("Choose a new filename for the VC character"));
    QByteArray character;
    {
        const WaitCursor wait;
        character = transferToVc(shown.model(), reference, shown.currentPose(), rebuildReferenceBind);
    }
    writeAssetFile(path, character);
    shell.statusBar()->showMessage(transferSummary(rebuildReferenceBind));
}

// Decides whether Transfer can be pressed for the loaded reference. A wrong pair disables it, and
// so does a failed check, with the reason as tooltip; a failed check with mismatched bind matrices
// can still enable it if the user agrees to a rebuild. The answer is kept in rebuildReferenceBind,
// which transferShownToVc passes on.
void ModelPage::checkTransferReference(const QByteArray& bytes)
{
    QString refusal;
    bool rebuild = false;
    if (!isTransferPair(shown.model(), shown.reference(), dffVersionStamp(bytes))) {
        refusal = QStringLiteral("Open a San Andreas RW 3.6 character first and choose a 24-bone VC PC reference.");
    } else {
        try {
            checkReference(shown.model(), shown.reference());
        } catch (const std::runtime_error& error) {
            refusal = QString::fromUtf8(error.what());
            // Only the bind matrices can be mended here; missing tags cannot.
            if (!bindMismatches(shown.reference()).isEmpty())
                rebuild = shell.dialogs().question(
                              &shell, QStringLiteral("Reference bind matrices"),
                              refusal + QStringLiteral("\n\nRebuild the reference's bind matrices from its skeleton?"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                    == QMessageBox::Yes;
        }
    }
    // Set on each pass through here, so a Yes given for an earlier reference does not carry over
    // to this one.
    rebuildReferenceBind = rebuild;
    actions.transfer->setEnabled(refusal.isEmpty() || rebuild);
    actions.transfer->setToolTip(refusal.isEmpty() || rebuild ? TransferTip : refusal);
    if (rebuild)
        shell.statusBar()->showMessage(
            QStringLiteral("Transfer to VC… will rebuild the reference's bind matrices from its skeleton"));
}
