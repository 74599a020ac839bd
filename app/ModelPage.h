#pragma once

#include "app/AlignmentPanel.h"
#include "app/ListChooser.h"
#include "app/ModelBar.h"
#include "app/Page.h"
#include "renderware/BlockList.h"
#include "rig/ModelSession.h"
#include "scene/TextureLookup.h"

#include <QByteArray>
#include <QString>

class MainWindow;
class View;

// Beyond this many parts the list scrolls.
inline constexpr int MaxPartsListRows = 24;

// DFF entries, and the model clips play on: the variants of the shown DFF in the View, the
// orange reference and its alignment controls, OBJ export of the pose shown and the rig tools
// (app/RigTransferActions.cpp). The session holds what is shown; the View draws its scene.
class ModelPage : public Page {
public:
    explicit ModelPage(MainWindow& shell);

    void showEntry(int index) override;
    // Drops the reference: every entry starts without one.
    void reset() override;

    const ModelBar& bar() const { return modelBar; }
    const AlignmentPanel& alignmentPanel() const { return alignment; }
    View* view() const { return modelView; }
    const ModelSession& session() const { return shown; }
    // The shown DFF's name and the bytes of the orange reference (empty without one).
    const QString& modelName() const { return name; }
    const QByteArray& referenceBytes() const { return reference; }
    // The transfer will rebuild the reference's inverse bind matrices from its skeleton.
    bool rebuildsReferenceBind() const { return rebuildReferenceBind; }

    // Reads every clump of a DFF as the variants, fills the variant chooser and shows variant 0.
    void loadModelVariants(const QString& modelName, const QByteArray& bytes);
    // Shows variant index and summarises it in the model label; drops the reference.
    void selectVariant(int index);
    // For the clip page: the clip plays on the model from its start, then at seconds.
    void setClip(const AnimationClip& clip);
    void setTime(float seconds);
    // The clip page shows the model bar without the tools that act on a DFF entry, and with
    // "Choose DFF…".
    void hideEntryTools();
    // For the clip page: a moving root goes where the clip takes it, or stays on the spot.
    void setRootMotion(bool on);
    // For the clip page, on a package of file: the model stays when it came from file or was
    // chosen for package; otherwise it goes and the page asks for one.
    void keepModelFor(const QString& file, const QString& package);
    // Save as moved the document from one path to another: a model from it, or chosen for one
    // of its packages, stays with it.
    void followDocument(const QString& from, const QString& to);
    // For the clip page: the package whose clip plays on the model goes along with a glTF export.
    void setPlayedPackage(const BlockList& package) { playedPackage = package; }

private:
    // "Choose DFF…": the model clips play on, from this archive or another file.
    void choosePreviewModel();
    // A DFF file, or a DFF entry of an IMG file; empty bytes when cancelled. textures, when
    // given, receives the model's dictionary: NAME.txd beside the file, or the same-name TXD
    // entry of its archive; file, when given, the path of the file chosen.
    ChosenEntry chooseModelFile(FoundDictionary* textures = nullptr, QString* file = nullptr);
    // "Align…": asks for a model and loads it as the orange reference.
    void chooseReference();
    // Installs the reference once it aligns; changes nothing otherwise.
    void loadReference(const QString& referenceName, const QByteArray& bytes);
    void clearReference();
    // The transfer's checks on the reference just loaded (app/RigTransferActions.cpp), made
    // when it is chosen rather than after an output file is named: "Transfer to VC…" is off
    // with the reason as its tooltip, or, for bind matrices off the skeleton, the user may
    // choose to have the transfer rebuild them.
    void checkTransferReference(const QByteArray& bytes);
    // The alignment controls changed: the session takes them, or they go back to its settings.
    void changeAlignment();
    // The session's alignment settings into the controls, without reacting to them.
    void showAlignment();
    // "OBJ…": the pose on screen as an OBJ file.
    void exportShownObj();
    // "glTF…": the model shown with its dictionary and the clips of the package played on it.
    void exportShownGltf();
    // "Weights…": a San Andreas ped with a 24-bone Vice City donor becomes the orange reference
    // for the transfer; any other donor's weights are copied into a new DFF file.
    void copyWeightsFromDonor();
    // "Transfer to VC…": the aligned character rebuilt on the reference's rig, as a new file.
    void transferShownToVc();
    // No model: the bar says so and the View asks for one.
    void dropModel();
    // "Align…" and "Weights…" enabled where they can work on the model shown, each with a
    // tooltip saying what it does or why not.
    void showToolStates();
    // Hands the session's scene to the View.
    void redraw();
    // Paints the model with found's textures (none when found names nothing); the "Textures"
    // box is ticked when the dictionary holds any.
    void useTextures(const FoundDictionary& found);
    // "Textures…": another dictionary, a file or a TXD entry of an IMG.
    void chooseTextures();
    // "Parts…": the list's check boxes show and hide the session's parts (app/ModelPartsList.cpp).
    void connectPartsList();
    // The shown variant's parts into the list with their check boxes; "Parts…" is enabled when
    // there are several.
    void fillPartsList();
    void showPartsList();
    // "   •   7 of 8 textures from player3.txd" for the shown variant, empty without a dictionary
    // or when the variant uses no texture; the names not found go into the model label's tooltip.
    QString textureSummary();

    MainWindow& shell;
    ModelActions actions;
    AlignmentPanel alignment;
    ModelBar modelBar;
    View* modelView = nullptr;
    ModelSession shown;
    QString name;
    // Where the model came from: the file read (an archive, or a DFF of its own) and the
    // package it was chosen for on the clip page (empty otherwise).
    struct Source {
        QString file;
        QString package;
    } source;
    QString dictionaryName; // the dictionary the textures come from; empty without one
    QByteArray reference;
    bool rebuildReferenceBind = false; // the user chose to rebuild its bind matrices for the transfer
    BlockList playedPackage; // the package whose clip last played on the shown model
};
