// The rig tools' two buttons: "Weights…" (copy a compatible skin from a donor, or route a San
// Andreas ped with a 24-bone Vice City donor to the transfer) and "Transfer to VC…".
#include "app/MainWindow.h"

#include "app/Saving.h"
#include "archive/ImgArchive.h"
#include "models/Model.h"
#include "archive/AssetFile.h"
#include "preview/View.h"
#include "renderware/ChunkFraming.h"
#include "renderware/Require.h"
#include "rig/VcTransfer.h"
#include "rig/WeightCopy.h"

#include <QApplication>
#include <QFileInfo>
#include <QStatusBar>

namespace {

// The wait cursor while a rig tool works; restored however the work ends.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

void MainWindow::copyWeightsFromDonor()
{
    const ChosenEntry chosen = chooseModelFile();
    if (chosen.bytes.isEmpty())
        return;
    const Model donor = readModel(chosen.bytes);
    if (isTransferPair(preview.view->model, donor, dffVersionStamp(chosen.bytes))) {
        loadReference(chosen.name, chosen.bytes);
        statusBar()->showMessage(
            QStringLiteral("Check the orange reference, adjust Match height if needed, then click Transfer to VC…"));
        return;
    }
    QByteArray weighted;
    {
        const WaitCursor wait;
        weighted = copyWeightsInFile(readEntryData(document.archive, document.currentIndex), donor);
    }
    const QString path = askSaveCopyPath(dialogs(), this, startPath(FileAction::Export, QStringLiteral("weighted.dff")),
                                         QStringLiteral("dff"));
    if (path.isEmpty())
        return;
    rememberFolder(FileAction::Export, path);
    require(!QFileInfo::exists(path), QStringLiteral("Use a new filename for experimental weights"));
    writeAssetFile(path, weighted);
    statusBar()->showMessage(QStringLiteral("Saved ") + QFileInfo(path).fileName() + QStringLiteral(" with the donor's weights"));
}

void MainWindow::transferShownToVc()
{
    const QString path = askSaveCopyPath(
        dialogs(), this, startPath(FileAction::Export, QFileInfo(modelName).completeBaseName() + QStringLiteral("_vc.dff")),
        QStringLiteral("dff"));
    if (path.isEmpty())
        return;
    rememberFolder(FileAction::Export, path);
    require(!QFileInfo::exists(path), QStringLiteral("Choose a new filename for the VC character"));
    QByteArray character;
    {
        const WaitCursor wait;
        character = transferToVc(preview.view->model, referenceBytes, preview.view->currentPose(), rebuildReferenceBind);
    }
    writeAssetFile(path, character);
    statusBar()->showMessage(transferSummary(rebuildReferenceBind));
}
