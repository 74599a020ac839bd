// The model page: the variants of the shown DFF, the preview model chosen for clips, the
// orange reference and its alignment controls, and OBJ export of the pose shown.
#include "app/ModelPage.h"

#include "app/ClipPage.h"
#include "app/MainWindow.h"
#include "app/ModelToolStates.h"
#include "app/Saving.h"
#include "app/VariantLabel.h"
#include "app/ViewControls.h"
#include "archive/AssetFile.h"
#include "models/ModelVariants.h"
#include "models/ObjExport.h"
#include "preview/View.h"
#include "renderware/ChunkFraming.h"
#include "renderware/CountText.h"
#include "renderware/Require.h"

#include <QAction>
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

// Keeps three things in step: the session in shown, the controls of the model bar and alignment
// panel, and the View. The handlers change the session first, then redraw() hands its scene to the
// View and showToolStates() works out again which tools apply. A model arrives through showEntry()
// or choosePreviewModel(), and both go through useTextures(), loadModelVariants() and
// selectVariant() in that order, because the label written last counts the textures already in
// place. Switching variant or dropping the model goes through clearReference(), so an orange
// reference does not outlive the variant it was aligned with.
ModelPage::ModelPage(MainWindow& shell)
    : shell(shell)
{
    // Inside the lambda the member must be written this->shell: the bare name is the constructor's
    // parameter, which is not captured. Every action made here runs its handler within guarded().
    const auto action = [this](const QString& text, void (ModelPage::*handler)()) {
        auto* made = new QAction(text, this);
        connect(made, &QAction::triggered, this, [this, handler] { this->shell.guarded([this, handler] { (this->*handler)(); }); });
        return made;
    };
    actions.chooseModel = action(QStringLiteral("Choose DFF…"), &ModelPage::choosePreviewModel);
    actions.exportObj = action(QStringLiteral("OBJ…"), &ModelPage::exportShownObj);
    actions.exportGltf = action(QStringLiteral("glTF…"), &ModelPage::exportShownGltf);
    actions.weights = action(QStringLiteral("Weights…"), &ModelPage::copyWeightsFromDonor);
    actions.align = action(QStringLiteral("Align…"), &ModelPage::chooseReference);
    actions.clearReference = action(QStringLiteral("Clear"), &ModelPage::clearReference);
    actions.transfer = action(QStringLiteral("Transfer to VC…"), &ModelPage::transferShownToVc);
    actions.transfer->setToolTip(TransferTip);

    // The order matters: both builders take the actions made above, the bar takes the finished
    // panel as its last child, and connectViewControls() below needs the View.
    alignment = buildAlignmentPanel(actions);
    modelBar = buildModelBar(alignment.alignPanel, actions);
    modelView = new View;

    // activated comes only from a user's pick, so the clear() and addItem() calls made while a
    // model loads do not select a variant by themselves.
    connect(modelBar.variantCombo, &QComboBox::activated, this, [this](int index) {
        this->shell.guarded([this, index] {
            selectVariant(index);
            // A clip on show starts again on the new variant.
            if (this->shell.shownPage() == &this->shell.clipPage())
                this->shell.showBlock(this->shell.blockPane().blockList->currentRow());
        });
    });
    // Plain state: no dialog can come from it.
    connect(modelBar.bonesCheck, &QCheckBox::toggled, this, [this](bool checked) {
        modelView->showBones = checked;
        modelView->update();
    });
    connectViewControls(this, modelBar, modelView);
    connectPartsList();
    connect(modelBar.texturesButton, &QPushButton::clicked, this, [this] { this->shell.guarded([this] { chooseTextures(); }); });
    // valueChanged and toggled also fire when code sets the controls, which is why showAlignment()
    // blocks their signals.
    const auto alignmentChanged = [this] { this->shell.guarded([this] { changeAlignment(); }); };
    connect(alignment.armsSpin, &QSpinBox::valueChanged, this, alignmentChanged);
    connect(alignment.legsSpin, &QSpinBox::valueChanged, this, alignmentChanged);
    connect(alignment.autoCheck, &QCheckBox::toggled, this, alignmentChanged);
    connect(alignment.matchHeightCheck, &QCheckBox::toggled, this, alignmentChanged);
}

void ModelPage::showEntry(int index)
{
    const Document& document = shell.openDocument();
    const QString entry = document.archive.entries.at(index).name;
    // Goes before loadModelVariants(), whose label text reads the dictionary name and the View's
    // textures. An empty archive path means a file opened on its own, so the dictionary is looked
    // for beside it instead of among archive entries.
    useTextures(document.archive.archivePath.isEmpty() ? findFileDictionary(document.documentPath)
                                                       : findEntryDictionary(document.archive, entry));
    loadModelVariants(entry, readEntryData(document.archive, index));
    // With no package recorded, keepModelFor() can keep this model by its file alone.
    source = {document.documentPath, QString()};
    shell.showPreviewPage(PreviewPage::View);
    actions.weights->setVisible(true);
    actions.align->setVisible(true);
    // The header names the entry; another model would be shown under its name.
    actions.chooseModel->setVisible(false);
    shell.previewArea().footerLabel->setText(
        QStringLiteral("Drag to orbit   •   Scroll to zoom   •   Align for SA to VC transfer"));
}

void ModelPage::reset()
{
    clearReference();
}

void ModelPage::hideEntryTools()
{
    actions.weights->setVisible(false);
    actions.align->setVisible(false);
    actions.chooseModel->setVisible(true);
}

void ModelPage::setRootMotion(bool on)
{
    if (on == shown.rootMotion())
        return;
    shown.setRootMotion(on);
    redraw();
}

void ModelPage::keepModelFor(const QString& file, const QString& package)
{
    // The emptiness checks keep two empty strings from counting as a match, which would hold on to
    // a model that has no recorded file or package.
    const bool fits = (!source.file.isEmpty() && source.file == file)
        || (!source.package.isEmpty() && source.package == package);
    if (!fits && !shown.variants().isEmpty())
        dropModel();
}

void ModelPage::followDocument(const QString& from, const QString& to)
{
    if (source.file == from)
        source.file = to;
    // A package is matched by the document path followed by a newline, so a longer path that
    // merely begins the same way is left alone. With from "a.img" and to "b.img", "a.img\nped.ifp"
    // loses its first 5 characters and becomes "b.img\nped.ifp".
    if (source.package == from || source.package.startsWith(from + QLatin1Char('\n')))
        source.package = to + source.package.mid(from.size());
}

void ModelPage::dropModel()
{
    clearReference();
    shown.setVariants({});
    name.clear();
    source = {};
    playedPackage = BlockList();
    useTextures({});
    modelBar.variantCombo->clear();
    modelBar.variantCombo->hide();
    modelBar.modelLabel->setText(QStringLiteral("No model selected"));
    modelBar.modelLabel->setToolTip(QString());
    // Runs after the variants are emptied, so the list is filled from the session as it now
    // stands.
    fillPartsList();
    redraw();
}

void ModelPage::redraw()
{
    modelView->setScene(shown.scene());
}

void ModelPage::loadModelVariants(const QString& modelName, const QByteArray& bytes)
{
    // Read and checked in a local first: if either step throws, the session, name and variant
    // chooser still hold the previous model. Only the first clump is required to have geometry.
    const QList<Model> read = readModelVariants(bytes);
    require(!read.first().geometries.isEmpty(), QStringLiteral("This DFF contains no geometry."));
    shown.setVariants(read);
    name = modelName;
    playedPackage = BlockList();
    modelBar.variantCombo->clear();
    // count() is taken before the item is added, so the labels are numbered from 1: the first sees
    // 0 + 1, the second 1 + 1.
    for (const Model& variant : read)
        modelBar.variantCombo->addItem(variantLabel(modelBar.variantCombo->count() + 1, variant));
    modelBar.variantCombo->setVisible(read.size() >= 2);
    selectVariant(0);
}

void ModelPage::selectVariant(int index)
{
    // An index outside the variants is ignored before the reference or camera is touched.
    if (index < 0 || index >= shown.variants().size())
        return;
    // Dropping a loaded reference refits the camera, so this has to come before resetCamera()
    // below, which settles the final view.
    clearReference();
    shown.showVariant(index);
    fillPartsList();
    redraw();
    // A new model is seen from its front, whatever the last one was turned to.
    modelView->resetCamera();
    const Model& variant = shown.model();
    QString summary = QStringLiteral("%1   •   %2   •   %3")
                          .arg(name, countText(variant.geometries.size(), "mesh", "meshes"),
                               countText(variant.boneFrames.size(), "skin bone", "skin bones"));
    // Each clump carries its own stamp; a San Andreas clump may follow a dictionary stamped otherwise.
    if (variant.stamp == saVersionStamp)
        summary += QStringLiteral("   •   SA / RW 3.6");
    // textureSummary() also rewrites the label's tooltip, and it reads shown.model(), so the new
    // variant must already be shown.
    modelBar.modelLabel->setText(summary + textureSummary());
    showToolStates();
}

void ModelPage::showToolStates()
{
    const auto show = [](QAction* action, const ToolState& state) {
        action->setEnabled(state.enabled);
        action->setToolTip(state.tip);
    };
    show(actions.align, alignState(shown.model()));
    // Depends on the variant count and on whether a reference is loaded, so showToolStates() has
    // to run again after either changes.
    show(actions.weights, weightsState(shown.model(), shown.variants().size(), shown.hasReference()));
}

void ModelPage::setClip(const AnimationClip& clip)
{
    // Every reset of the preview takes the clip off; with none on, the picture stays as it is.
    const bool unchanged = clip.tracks.isEmpty() && shown.clip().tracks.isEmpty() && shown.time() == 0.0f;
    shown.setClip(clip);
    if (!unchanged)
        redraw();
}

void ModelPage::setTime(float seconds)
{
    if (seconds == shown.time())
        return;
    shown.setTime(seconds);
    redraw();
}

ChosenEntry ModelPage::chooseModelFile(FoundDictionary* textures, QString* file)
{
    const QString path = shell.dialogs().openFileName(&shell, QStringLiteral("Choose model"), QString(),
                                                      QStringLiteral("PC model or archive (*.dff *.img)"));
    if (path.isEmpty())
        return {};
    // Written before anything is read, so it is set even if the user then cancels the entry list.
    // Callers must look at the returned bytes before relying on it.
    if (file)
        *file = QFileInfo(path).absoluteFilePath();
    if (QFileInfo(path).suffix().toLower() == QLatin1String("dff")) {
        if (textures)
            *textures = findFileDictionary(path);
        return {readAssetFile(path), QFileInfo(path).fileName()};
    }
    const ImgArchive archive = readImgArchive(path);
    const ChosenEntry chosen = chooseArchiveEntry(shell.dialogs(), &shell, archive, QStringLiteral("dff"));
    if (textures && !chosen.bytes.isEmpty())
        *textures = findEntryDictionary(archive, chosen.name);
    return chosen;
}

void ModelPage::choosePreviewModel()
{
    // Offered on the clip page only.
    const Document& document = shell.openDocument();
    ChosenEntry chosen;
    FoundDictionary textures;
    // Starts as the open document, which is right for "This IMG"; chooseModelFile() replaces it
    // with the path of another file.
    QString file = document.documentPath;
    if (!document.archive.archivePath.isEmpty()) {
        const int ThisImg = 0;
        const int OtherFile = 1;
        const int picked = shell.dialogs().choice(&shell, QMessageBox::Question, QStringLiteral("Model source"),
                                                  QStringLiteral("Choose a preview model"),
                                                  {QStringLiteral("This IMG"), QStringLiteral("DFF or IMG…"),
                                                   QStringLiteral("Cancel")});
        if (picked == ThisImg) {
            chosen = chooseArchiveEntry(shell.dialogs(), &shell, document.archive, QStringLiteral("dff"));
            if (!chosen.bytes.isEmpty())
                textures = findEntryDictionary(document.archive, chosen.name);
        } else if (picked == OtherFile) {
            chosen = chooseModelFile(&textures, &file);
        } else {
            return;
        }
    } else {
        chosen = chooseModelFile(&textures, &file);
    }
    // Covers a cancel in either chooser. Nothing of the shown model has changed up to here.
    if (chosen.bytes.isEmpty())
        return;
    useTextures(textures);
    loadModelVariants(chosen.name, chosen.bytes);
    // Set only after the load succeeds. Recording the package lets keepModelFor() keep a model
    // taken from another file while that package is on show.
    source = {file, shell.clipPage().shownPackage()};
    // Binds the current clip to the new model and plays it from the start.
    shell.showBlock(shell.blockPane().blockList->currentRow());
}

void ModelPage::chooseReference()
{
    const ChosenEntry chosen = chooseModelFile();
    if (!chosen.bytes.isEmpty())
        loadReference(chosen.name, chosen.bytes);
}

void ModelPage::loadReference(const QString& referenceName, const QByteArray& bytes)
{
    // The session refuses a reference it cannot align before anything changes.
    shown.setReference(readModel(bytes));
    // Stored after setReference() accepts the model, so a refused file leaves the earlier bytes in
    // place.
    reference = bytes;
    showAlignment();
    redraw();
    alignment.alignLabel->setText(QStringLiteral("Orange reference • ") + referenceName
                                  + QStringLiteral("   /   Pose applies to OBJ and VC transfer"));
    alignment.alignPanel->show();
    showToolStates();
    modelView->fitCamera();
    checkTransferReference(bytes);
}

void ModelPage::clearReference()
{
    // Asked before clearing, since the answer is gone afterwards. Without a reference the picture
    // and camera are left alone, so callers may clear freely.
    const bool loaded = shown.hasReference();
    shown.clearReference();
    reference.clear();
    // The choice was made for the reference being dropped and must not carry over to the next one.
    rebuildReferenceBind = false;
    showAlignment();
    if (loaded) {
        redraw();
        modelView->fitCamera();
    }
    alignment.alignPanel->hide();
    showToolStates();
}

void ModelPage::showAlignment()
{
    const AlignmentSettings& settings = shown.alignment();
    // Without the blockers the first setValue() would run changeAlignment() while the other
    // controls still show old values, and that mixture would go into the session. They unblock
    // when the method returns.
    const QSignalBlocker arms(alignment.armsSpin);
    const QSignalBlocker legs(alignment.legsSpin);
    const QSignalBlocker automatic(alignment.autoCheck);
    const QSignalBlocker height(alignment.matchHeightCheck);
    alignment.armsSpin->setValue(int(settings.armsAngle));
    alignment.legsSpin->setValue(int(settings.legsAngle));
    alignment.autoCheck->setChecked(settings.automatic);
    alignment.matchHeightCheck->setChecked(settings.matchHeight);
}

void ModelPage::changeAlignment()
{
    const AlignmentSettings wanted{float(alignment.armsSpin->value()), float(alignment.legsSpin->value()),
                                   alignment.autoCheck->isChecked(), alignment.matchHeightCheck->isChecked()};
    // Compared before setAlignment() replaces the old settings. Only a change of height matching
    // refits the camera; turning the arms or legs keeps the user's view.
    const bool rescaled = wanted.matchHeight != shown.alignment().matchHeight;
    try {
        shown.setAlignment(wanted);
    } catch (...) {
        // The controls keep showing what is drawn.
        showAlignment();
        // Passed on so that guarded(), which wraps the call, still receives the failure.
        throw;
    }
    redraw();
    if (rescaled)
        modelView->fitCamera();
}

void ModelPage::exportShownObj()
{
    require(!shown.model().geometries.isEmpty(), QStringLiteral("Choose a model first"));
    // completeBaseName() removes only the last suffix: "ped.low.dff" is offered as "ped.low.obj".
    const QString path = askSaveCopyPath(
        shell, shell.startPath(FileAction::Export, QFileInfo(name).completeBaseName() + QStringLiteral(".obj")),
        QStringLiteral("obj"));
    if (path.isEmpty())
        return;
    shell.rememberFolder(FileAction::Export, path);
    // Uses the session's current pose, so the file matches the clip time and alignment on screen
    // rather than the model's rest pose.
    writeAssetFile(path, exportObj(shown.model(), shown.currentPose()));
    shell.statusBar()->showMessage(QStringLiteral("Exported ") + QFileInfo(path).fileName());
}
