// The model page's handlers: the variants of the shown DFF, the preview model chosen for
// clips, the orange reference and its alignment controls, and OBJ export of the pose shown.
#include "app/MainWindow.h"

#include "app/Saving.h"
#include "archive/AssetFile.h"
#include "models/ModelVariants.h"
#include "models/ObjExport.h"
#include "preview/View.h"
#include "renderware/ByteCursor.h"
#include "renderware/Require.h"
#include "renderware/VersionStamp.h"
#include "rig/Alignment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

namespace {

constexpr qsizetype FirstStampOffset = 8; // of the file's first chunk header

bool firstChunkIsSanAndreas(const QByteArray& bytes)
{
    // The stamp needs 8 + 4 = 12 bytes; a shorter file counts as false here instead of making the
    // cursor throw.
    if (bytes.size() < FirstStampOffset + 4)
        return false;
    ByteCursor cursor(bytes);
    cursor.skip(FirstStampOffset);
    return cursor.readU32() == saVersionStamp;
}

} // namespace

// Parsing and the geometry check come before any member is assigned, so a file that fails either
// leaves the previous model, its name and the combo as they were.
void MainWindow::loadModelVariants(const QString& name, const QByteArray& bytes)
{
    const QList<Model> read = readModelVariants(bytes);
    // Only the first variant is checked, the one selected at the end; first() also needs a
    // non-empty list.
    require(!read.first().geometries.isEmpty(), QStringLiteral("This DFF contains no geometry."));
    variants = read;
    modelName = name;
    variantCombo->clear();
    for (const Model& variant : variants) {
        // The item is added after its label is built, so a count of 0 gives "Variant 1". The first
        // named frame, if there is one, completes the label.
        QString text = QStringLiteral("Variant %1").arg(variantCombo->count() + 1);
        for (const Frame& frame : variant.frames)
            if (!frame.name.isEmpty()) {
                text += QStringLiteral("   •   ") + frame.name;
                break;
            }
        variantCombo->addItem(text);
    }
    variantCombo->setVisible(variants.size() >= 2);
    // Kept on the combo because selectVariant needs the answer for later choices too, when the
    // file's bytes are no longer at hand.
    variantCombo->setProperty("sa", firstChunkIsSanAndreas(bytes));
    // Comes last because it reads variants, modelName and the "sa" property set above.
    selectVariant(0);
}

void MainWindow::selectVariant(int index)
{
    // A cleared QComboBox has index -1, which is dropped here like an index beyond the list.
    if (index < 0 || index >= variants.size())
        return;
    // A reference is checked against the model it was loaded for, so it goes before that model is
    // replaced.
    clearReference();
    const Model& variant = variants[index];
    view->model = variant;
    view->fitCamera();
    QString summary = QStringLiteral("%1   •   %2 meshes   •   %3 skin bones")
                          .arg(modelName, QString::number(variant.geometries.size()),
                               QString::number(variant.boneFrames.size()));
    if (variantCombo->property("sa").toBool())
        summary += QStringLiteral("   •   SA / RW 3.6");
    modelLabel->setText(summary);
}

// Returns an empty entry when the file dialog is cancelled, which callers recognise by its empty
// bytes. A .dff is read whole; another suffix is opened as an IMG archive, from which an entry is
// then chosen.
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
    // Decides twice: whether the open archive is offered as a source, and whether the clip is
    // shown again once the model is loaded.
    const bool clipPage = currentKind == QLatin1String("ifp");
    ChosenEntry chosen;
    if (!archive.archivePath.isEmpty() && clipPage) {
        // These are positions in the button list below; Cancel, at 2, or another result leaves the
        // page unchanged.
        const int ThisImg = 0;
        const int OtherFile = 1;
        const int source = dialogs().choice(this, QMessageBox::Question, QStringLiteral("Model source"),
                                            QStringLiteral("Choose a preview model"),
                                            {QStringLiteral("This IMG"), QStringLiteral("DFF or IMG…"),
                                             QStringLiteral("Cancel")});
        if (source == ThisImg)
            chosen = chooseArchiveEntry(dialogs(), this, archive, QStringLiteral("dff"));
        else if (source == OtherFile)
            chosen = chooseModelFile();
        else
            return;
    } else {
        chosen = chooseModelFile();
    }
    // Covers a cancelled choice at either step, file or archive entry, before the shown model is
    // touched.
    if (chosen.bytes.isEmpty())
        return;
    loadModelVariants(chosen.name, chosen.bytes);
    if (clipPage) {
        // Binds the current clip to the new model and plays it from the start.
        showBlock(blockList->currentRow());
    } else {
        clearReference();
        // Weight copy writes into the archive's own entry, which this model is not.
        weightsButton->hide();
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
    require(!view->model.boneFrames.isEmpty() && !reference.boneFrames.isEmpty() && !reference.geometries.isEmpty(),
            QStringLiteral("Choose two skinned humanoid models"));
    // The painter cannot report an alignment failure, so a reference that cannot be aligned
    // is refused here, before anything changes.
    alignToReference(view->model, reference, 0.0f, 0.0f, true, false);
    // Must precede the lines below: it empties the reference and its bytes, hides the panel and
    // may enable the weights button, all of which are then set for the new reference.
    clearReference();
    view->reference = reference;
    referenceBytes = bytes;
    // The controls return to the values the trial alignment used (0, 0, automatic), and
    // copyAlignment hands them to the view, so drawing starts from a combination known to succeed.
    armsSpin->setValue(0);
    legsSpin->setValue(0);
    autoCheck->setChecked(true);
    copyAlignment();
    alignLabel->setText(QStringLiteral("Orange reference • ") + name
                        + QStringLiteral("   /   Pose applies to OBJ and VC transfer"));
    alignPanel->show();
    weightsButton->setEnabled(false);
    view->fitCamera();
}

void MainWindow::clearReference()
{
    {
        // Blocks the box's signals while it is unticked, so no handler runs with the reference
        // half removed; the view's flag is therefore cleared directly below.
        const QSignalBlocker blocker(matchHeightCheck);
        matchHeightCheck->setChecked(false);
    }
    view->matchHeight = false;
    // Asked before the reference is emptied, since the camera is refitted only if there was one to
    // remove.
    const bool loaded = view->hasReference();
    view->reference = Model();
    referenceBytes.clear();
    if (loaded)
        view->fitCamera();
    alignPanel->hide();
    // Available only while the file has fewer than two variants; loadReference disables the button
    // again after calling this.
    weightsButton->setEnabled(variants.size() < 2);
    view->update();
}

// Brings the view in line with the alignment controls. setMatchHeight runs its trial with the
// view's copies, so they must be current by then.
void MainWindow::copyAlignment()
{
    view->armsAngle = float(armsSpin->value());
    view->legsAngle = float(legsSpin->value());
    view->autoAlign = autoCheck->isChecked();
    view->update();
}

void MainWindow::setMatchHeight(bool on)
{
    if (on) {
        // The box is ticked only once a trial alignment with the height matched succeeds.
        const QSignalBlocker blocker(matchHeightCheck);
        matchHeightCheck->setChecked(false);
        // If this throws, the box stays unticked and the lines after the block are skipped,
        // leaving view->matchHeight as it was.
        alignToReference(view->model, view->reference, view->armsAngle, view->legsAngle, view->autoAlign, true);
        matchHeightCheck->setChecked(true);
    }
    // Follows the box rather than the argument: ticked after a successful trial, otherwise
    // whatever state it is in.
    view->matchHeight = matchHeightCheck->isChecked();
    view->fitCamera();
}

void MainWindow::exportShownObj()
{
    require(!view->model.geometries.isEmpty(), QStringLiteral("Choose a model first"));
    // completeBaseName drops only the last suffix, so "car.v2.dff" suggests "car.v2.obj".
    const QString path = askSaveCopyPath(dialogs(), this, QFileInfo(modelName).completeBaseName() + QStringLiteral(".obj"),
                                         QStringLiteral("obj"));
    if (path.isEmpty())
        return;
    writeAssetFile(path, exportObj(view->model, view->currentPose()));
}
