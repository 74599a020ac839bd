#pragma once

#include "app/AlignmentPanel.h"
#include "app/ArchivePane.h"
#include "app/AudioPlayback.h"
#include "app/BlockPane.h"
#include "app/ClipPlayback.h"
#include "app/Dialogs.h"
#include "app/Document.h"
#include "app/EditHistory.h"
#include "app/HeaderBar.h"
#include "app/ListChooser.h"
#include "app/ModelBar.h"
#include "app/PlayerBar.h"
#include "app/PreviewArea.h"
#include "app/TextureIcons.h"
#include "models/Model.h"

#include <QHash>
#include <QImage>
#include <QMainWindow>
#include <QString>

#include <functional>
#include <memory>

class QAbstractButton;
class QTimer;
enum class TargetPlatform;

// Kinds of file dialog that remember their folder separately.
enum class FileAction { Add, Extract, Import, Export, SaveCopy };

// The program's only window. Each pane is built by its own function into a struct of widget
// pointers (HeaderBar, ArchivePane, BlockPane, PreviewArea, ModelBar, AlignmentPanel,
// PlayerBar); the document is a plain value. MainWindow.cpp assembles and wires them; the
// handlers live one source per page or concern (Opening, Preview, RadioPage, TexturePage,
// BlockPanel, BlockEdits, BlockImportExport, EntryOperations, UndoRedo, Saving, PlaybackTick,
// TextureConversionActions; the model and clip pages in preview/).
class MainWindow : public QMainWindow {
public:
    MainWindow();
    ~MainWindow() override;

    // The dialog interface every modal dialog goes through; tests install a scripted one.
    Dialogs& dialogs() { return *dialogsImpl; }
    void setDialogs(std::unique_ptr<Dialogs> dialogs) { dialogsImpl = std::move(dialogs); }

    // Opens path as the new document (an .img as an archive, anything else as a one-entry
    // document); a failure shows one warning and keeps the current document.
    void open(const QString& path);
    // True when the in-memory document may be thrown away (asks while it is modified).
    bool confirmDiscard();
    // Sets or clears the modified flag: the window's mark and saveButton follow it.
    void setModified(bool modified);
    // Refills archiveList and shows entry row (-1: none) at block blockRow.
    void refreshEntryList(int row, int blockRow = 0);

    // Resets the preview and shows entry index on the page its suffix calls for; a package
    // shows block blockRow (the last one when fewer, none for -1).
    void showEntry(int index, int blockRow = 0);
    // The one reset every page starts from: playback stopped, image, label, footer and bars
    // cleared, the label page on show.
    void resetPreview();
    // Switches previewStack to page; the View page brings the model bar with it.
    void showPreviewPage(PreviewPage page);
    // Stops audio and animation and empties the audio source.
    void stopPlayback();
    // Fills blockList from package and shows block row (textures or clips).
    void refreshBlockPanel(int row);
    // Shows block row of package in the preview (-1: none).
    void showBlock(int row);
    // Commits an edited copy of package into the shown entry's in-memory bytes as the edit
    // editName, marks the document modified and shows block row again. A package that cannot
    // be written changes nothing.
    void storePackage(const QString& editName, const BlockList& edited, int row);

    // Shows the full-size preview image scaled into previewLabel, aspect ratio kept.
    void fitPreviewImage();

    // Model page (app/ModelPage.cpp).
    // Reads every clump of a DFF as the variants, fills variantCombo and shows variant 0.
    void loadModelVariants(const QString& name, const QByteArray& bytes);
    // Shows variant index in the View and summarises it in modelLabel; drops the reference.
    void selectVariant(int index);
    // "Choose DFF…": the model clips play on, from this archive or another file.
    void choosePreviewModel();
    // A DFF file, or a DFF entry of an IMG file; empty bytes when cancelled.
    ChosenEntry chooseModelFile();
    // "Align…": asks for a model and loads it as the orange reference.
    void chooseReference();
    // Installs the reference once a trial alignment succeeds; changes nothing otherwise.
    void loadReference(const QString& name, const QByteArray& bytes);
    void clearReference();
    // Arms, Legs and Auto into the View.
    void copyAlignment();
    // "Match height" toggled: switched on only when a trial alignment with it succeeds.
    void setMatchHeight(bool on);
    // "OBJ…": the pose on screen as an OBJ file.
    void exportShownObj();
    // "glTF…": the model shown with its textures and the clips of the package played on it.
    void exportShownGltf();

    // Rig tools (app/RigTransferActions.cpp).
    // "Weights…": a San Andreas ped with a 24-bone Vice City donor becomes the orange reference
    // for the transfer; any other donor's weights are copied into a new DFF file.
    void copyWeightsFromDonor();
    // "Transfer to VC…": the aligned character rebuilt on the reference's rig, as a new file.
    void transferShownToVc();

    // The 33 ms tick: audio progress on the radio page, clip time on the animation page.
    void tick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Runs a user action through runGuarded with this window as parent.
    void guarded(const std::function<void()>& action);
    // Clicking button runs handler through runGuarded.
    void onClick(QAbstractButton* button, std::function<void()> handler);
    // Connects every pane's widgets to their handlers.
    void connectHandlers();
    // Delete, F2, Space and Ctrl+F, and the tooltips that name them.
    void connectKeys();

    // Pages of the preview, one source each.
    void showRadio(int index);
    void showTexture(const AssetBlock& block);
    // The animation side of showBlock: reads the clip and sets up its page and player bar.
    void showClip(const AssetBlock& block);

    // Open… button: asks for a file and opens it.
    void chooseAndOpen();
    // Play button and time slider of the player bar.
    void togglePlayback();
    void seekTo(int milliseconds);

    // Block pane buttons.
    // Import (append a block) or Replace (the selected one) from a package, an archive entry
    // or, for a dictionary, an image.
    void importBlock(bool replace);
    void exportBlock();
    void removeBlock();
    void renameSelectedBlock();
    void renamePackage();
    // Tools menu: converts the shown dictionary for the target platform.
    void convertShownDictionary(TargetPlatform target);
    // Tools menu: the shown animation package written to a new San Andreas ANP3 file.
    void saveShownAsAnp3();

    // Every edit passes through here: change alters the document's entries and shows the
    // result; the states before and after it become one step of the history, named name.
    // A change that throws records nothing.
    void edit(const QString& name, const std::function<void()>& change);
    // An edit of the entry list, named name: edited replaces it, the document is marked
    // modified and entry row is shown.
    void commitEntries(const QString& name, const QList<ImgEntry>& edited, int row);
    // The document's entries and modified mark with the entry and block on show.
    EditState editState() const;
    // Tools menu Undo and Redo (Ctrl+Z, Ctrl+Shift+Z).
    void undo();
    void redo();
    // Shows state as its edit left the window, then message in the status bar.
    void restoreEdit(const EditState& state, const QString& message);
    // Names the Undo and Redo actions after the edits they would act on.
    void showHistory();
    // The document equals its file again (opened or saved): not modified, nothing to undo.
    void markClean();

    // Archive pane buttons: edits of the in-memory entry list, and extraction to disk.
    void addEntries();
    void replaceEntry();
    void extractEntries();
    void removeEntry();
    // Save and Save as… buttons.
    void save();
    void saveAs();

    // Where a file dialog of that kind of action (FileAction) starts: the folder last chosen
    // for it in this run, else the open document's folder; with fileName appended when given.
    QString startPath(FileAction action, const QString& fileName = {}) const;
    // Remembers the folder of path (a folder itself when isFolder) for that kind of action.
    void rememberFolder(FileAction action, const QString& path, bool isFolder = false);

    std::unique_ptr<Dialogs> dialogsImpl;
    QHash<FileAction, QString> actionFolders;

public:
    // The document goes last on teardown, after the media objects that may read from it.
    Document document;
    EditHistory history;
    QImage previewImage;
    AudioPlayback audio;
    ClipPlayback clipPlayback;
    // The model page: every clump of the shown DFF, the name it was shown under, and the
    // bytes of the orange reference (empty without one).
    QList<Model> variants;
    QString modelName;
    BlockList playedPackage; // the package whose clip last played on the shown model
    QByteArray referenceBytes;
    bool rebuildReferenceBind = false; // the user chose to rebuild its bind matrices for the transfer
    QTimer* refreshTimer = nullptr;
    // The block list's icons, made while the window is idle.
    TextureIcons icons;

    HeaderBar header;
    ArchivePane entries;
    BlockPane blocks;
    ModelBar models;
    AlignmentPanel alignment;
    PlayerBar player;
    PreviewArea preview;
};
