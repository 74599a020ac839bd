// The model page's handlers: the variants of the shown DFF, the preview model chosen for
// clips, the orange reference and its alignment controls, and OBJ export of the pose shown.
#include "app/MainWindow.h"

#include "app/Saving.h"
#include "archive/AssetFile.h"
#include "models/ModelVariants.h"
#include "models/ObjExport.h"
#include "preview/View.h"
#include "renderware/ChunkFraming.h"
#include "renderware/Require.h"
#include "rig/Alignment.h"
#include "rig/VcTransfer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStatusBar>

void MainWindow::loadModelVariants(const QString& name, const QByteArray& bytes)
{
    const QList<Model> read = readModelVariants(bytes);
    require(!read.first().geometries.isEmpty(), QStringLiteral("This DFF contains no geometry."));
    variants = read;
    modelName = name;
    playedPackage = BlockList();
    models.variantCombo->clear();
    for (const Model& variant : variants) {
        QString text = QStringLiteral("Variant %1").arg(models.variantCombo->count() + 1);
        for (const Frame& frame : variant.frames)
            if (!frame.name.isEmpty()) {
                text += QStringLiteral("   •   ") + frame.name;
                break;
            }
        models.variantCombo->addItem(text);
    }
    models.variantCombo->setVisible(variants.size() >= 2);
    models.variantCombo->setProperty("sa", isSanAndreasStamped(bytes));
    selectVariant(0);
}

void MainWindow::selectVariant(int index)
{
    if (index < 0 || index >= variants.size())
        return;
    clearReference();
    const Model& variant = variants[index];
    preview.view->model = variant;
    preview.view->fitCamera();
    QString summary = QStringLiteral("%1   •   %2 meshes   •   %3 skin bones")
                          .arg(modelName, QString::number(variant.geometries.size()),
                               QString::number(variant.boneFrames.size()));
    if (models.variantCombo->property("sa").toBool())
        summary += QStringLiteral("   •   SA / RW 3.6");
    models.modelLabel->setText(summary);
}

ChosenEntry MainWindow::chooseModelFile()
{
    const QString path = dialogs().openFileName(this, QStringLiteral("Choose model"), QString(),
                                                QStringLiteral("PC model or archive (*.dff *.img)"));
    if (path.isEmpty())
        return {};
    if (QFileInfo(path).suffix().toLower() == QLatin1String("dff"))
        return {readAssetFile(path), QFileInfo(path).fileName()};
    return chooseArchiveEntry(dialogs(), this, readImgArchive(path), QStringLiteral("dff"));
}

void MainWindow::choosePreviewModel()
{
    const bool clipPage = document.currentKind == QLatin1String("ifp");
    ChosenEntry chosen;
    if (!document.archive.archivePath.isEmpty() && clipPage) {
        const int ThisImg = 0;
        const int OtherFile = 1;
        const int source = dialogs().choice(this, QMessageBox::Question, QStringLiteral("Model source"),
                                            QStringLiteral("Choose a preview model"),
                                            {QStringLiteral("This IMG"), QStringLiteral("DFF or IMG…"),
                                             QStringLiteral("Cancel")});
        if (source == ThisImg)
            chosen = chooseArchiveEntry(dialogs(), this, document.archive, QStringLiteral("dff"));
        else if (source == OtherFile)
            chosen = chooseModelFile();
        else
            return;
    } else {
        chosen = chooseModelFile();
    }
    if (chosen.bytes.isEmpty())
        return;
    loadModelVariants(chosen.name, chosen.bytes);
    if (clipPage) {
        // Binds the current clip to the new model and plays it from the start.
        showBlock(blocks.blockList->currentRow());
    } else {
        clearReference();
        // Weight copy writes into the archive's own entry, which this model is not.
        models.weightsButton->hide();
    }
}

void MainWindow::chooseReference()
{
    const ChosenEntry chosen = chooseModelFile();
    if (!chosen.bytes.isEmpty())
        loadReference(chosen.name, chosen.bytes);
}

void MainWindow::loadReference(const QString& name, const QByteArray& bytes)
{
    const Model reference = readModel(bytes);
    require(!preview.view->model.boneFrames.isEmpty() && !reference.boneFrames.isEmpty() && !reference.geometries.isEmpty(),
            QStringLiteral("Choose two skinned humanoid models"));
    // The painter cannot report an alignment failure, so a reference that cannot be aligned
    // is refused here, before anything changes.
    alignToReference(preview.view->model, reference, 0.0f, 0.0f, true, false);
    // The transfer's checks run now, not after an output file has been named.
    QString refusal = QStringLiteral("Open a San Andreas RW 3.6 character first and choose a 24-bone VC PC reference.");
    bool rebuild = false;
    if (isTransferPair(preview.view->model, reference, dffVersionStamp(bytes))) {
        refusal.clear();
        try {
            checkReference(preview.view->model, reference);
        } catch (const std::runtime_error& error) {
            refusal = QString::fromUtf8(error.what());
            if (!bindMismatches(reference).isEmpty())
                rebuild = dialogs().question(this, QStringLiteral("Reference bind matrices"),
                                             refusal + QStringLiteral("\n\nRebuild the reference's bind matrices from its skeleton?"),
                                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                    == QMessageBox::Yes;
        }
    }
    clearReference();
    preview.view->reference = reference;
    referenceBytes = bytes;
    rebuildReferenceBind = rebuild;
    alignment.transferButton->setEnabled(refusal.isEmpty() || rebuild);
    alignment.transferButton->setToolTip(refusal.isEmpty() || rebuild ? TransferTip : refusal);
    alignment.armsSpin->setValue(0);
    alignment.legsSpin->setValue(0);
    alignment.autoCheck->setChecked(true);
    copyAlignment();
    alignment.alignLabel->setText(QStringLiteral("Orange reference • ") + name
                        + QStringLiteral("   /   Pose applies to OBJ and VC transfer"));
    alignment.alignPanel->show();
    models.weightsButton->setEnabled(false);
    preview.view->fitCamera();
    if (rebuild)
        statusBar()->showMessage(QStringLiteral("Transfer to VC… will rebuild the reference's bind matrices from its skeleton"));
}

void MainWindow::clearReference()
{
    {
        const QSignalBlocker blocker(alignment.matchHeightCheck);
        alignment.matchHeightCheck->setChecked(false);
    }
    preview.view->matchHeight = false;
    const bool loaded = preview.view->hasReference();
    preview.view->reference = Model();
    referenceBytes.clear();
    if (loaded)
        preview.view->fitCamera();
    alignment.alignPanel->hide();
    models.weightsButton->setEnabled(variants.size() < 2);
    preview.view->update();
}

void MainWindow::copyAlignment()
{
    preview.view->armsAngle = float(alignment.armsSpin->value());
    preview.view->legsAngle = float(alignment.legsSpin->value());
    preview.view->autoAlign = alignment.autoCheck->isChecked();
    preview.view->update();
}

void MainWindow::setMatchHeight(bool on)
{
    if (on) {
        // The box is ticked only once a trial alignment with the height matched succeeds.
        const QSignalBlocker blocker(alignment.matchHeightCheck);
        alignment.matchHeightCheck->setChecked(false);
        alignToReference(preview.view->model, preview.view->reference, preview.view->armsAngle, preview.view->legsAngle, preview.view->autoAlign, true);
        alignment.matchHeightCheck->setChecked(true);
    }
    preview.view->matchHeight = alignment.matchHeightCheck->isChecked();
    preview.view->fitCamera();
}

void MainWindow::exportShownObj()
{
    require(!preview.view->model.geometries.isEmpty(), QStringLiteral("Choose a model first"));
    const QString path = askSaveCopyPath(
        dialogs(), this, startPath(FileAction::Export, QFileInfo(modelName).completeBaseName() + QStringLiteral(".obj")),
        QStringLiteral("obj"));
    if (path.isEmpty())
        return;
    rememberFolder(FileAction::Export, path);
    writeAssetFile(path, exportObj(preview.view->model, preview.view->currentPose()));
    statusBar()->showMessage(QStringLiteral("Exported ") + QFileInfo(path).fileName());
}
