#pragma once

#include "app/ArchivePane.h"
#include "app/BlockPane.h"
#include "app/ClipPage.h"
#include "app/Dialogs.h"
#include "app/Document.h"
#include "app/EditHistory.h"
#include "app/HeaderBar.h"
#include "app/ModelPage.h"
#include "app/Page.h"
#include "app/PlayerBar.h"
#include "app/PreviewArea.h"
#include "app/RadioPage.h"
#include "app/TextPage.h"
#include "app/TextureIcons.h"
#include "app/TexturePage.h"

#include <QHash>
#include <QImage>
#include <QMainWindow>
#include <QString>

#include <functional>
#include <memory>

class QAbstractButton;
class QTimer;

// Kinds of file dialog that remember their folder separately.
enum class FileAction { Add, Extract, Import, Export, SaveCopy };

// The program's only window, a shell of panes and pages. It builds the header, the archive
// and block panes, the preview area and the player bar (each a struct of widget pointers from
// its own function), owns the document, the edit history and the dialogs, and hands the entry
// or block on show to the page its suffix calls for (pageRoutes). The pages (RadioPage,
// TexturePage, ModelPage, ClipPage, TextPage) own what they show. The shell's handlers live
// one source per concern (Opening, Preview, BlockPanel, BlockEdits, BlockImportExport,
// EntryOperations, UndoRedo, Saving, PlaybackTick, KeyboardShortcuts, StartFolders).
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
    // True when the in-memory document may be thrown away: asks while it is modified, and
    // with Save, true only once the save has succeeded.
    bool confirmDiscard();
    // Sets or clears the modified flag: the window's mark and saveButton follow it.
    void setModified(bool modified);
    // Refills archiveList and shows entry row (-1: none) at block blockRow.
    void refreshEntryList(int row, int blockRow = 0);

    // Resets the preview and shows entry index on the page its suffix calls for; a package
    // shows block blockRow (the last one when fewer, none for -1).
    void showEntry(int index, int blockRow = 0);
    // The one reset every page starts from: every page reset (playback stopped, image and
    // reference dropped), label, footer and player bar cleared, the label page on show.
    void resetPreview();
    // Switches previewStack to page; the View page brings the model bar with it.
    void showPreviewPage(PreviewPage page);
    // Resets every page of the page table (audio and animation stop) and the player bar.
    void stopPlayback();
    // Fills blockList from package and shows block row (textures or clips).
    void refreshBlockPanel(int row);
    // Shows block row of package in the preview (-1: none).
    void showBlock(int row);
    // Commits an edited copy of package into the shown entry's in-memory bytes as the edit
    // editName, marks the document modified and shows block row again. A package that cannot
    // be written changes nothing.
    void storePackage(const QString& editName, const BlockList& edited, int row);
    // An edit of the entry list, named name: edited replaces it, the document is marked
    // modified and entry row is shown.
    void commitEntries(const QString& name, const QList<ImgEntry>& edited, int row);

    // The 33 ms tick: the playing page's progress on the player bar.
    void tick();
    // The page showing the entry or block on show; null for none or a raw entry.
    Page* shownPage() const { return shown; }

    // Runs a user action through runGuarded with this window as parent.
    void guarded(const std::function<void()>& action);
    // Where a file dialog of that kind of action (FileAction) starts: the folder last chosen
    // for it in this run, else the open document's folder; with fileName appended when given.
    QString startPath(FileAction action, const QString& fileName = {}) const;
    // Remembers the folder of path (a folder itself when isFolder) for that kind of action.
    void rememberFolder(FileAction action, const QString& path, bool isFolder = false);

    // What the window holds, for its pages and tests.
    const Document& openDocument() const { return document; }
    const EditHistory& editHistory() const { return history; }
    const HeaderBar& headerBar() const { return header; }
    const ArchivePane& archivePane() const { return entries; }
    const BlockPane& blockPane() const { return blocks; }
    const PreviewArea& previewArea() const { return preview; }
    const PlayerBar& playerBar() const { return player; }
    TextureIcons& textureIcons() { return icons; }
    QTimer* tickTimer() const { return refreshTimer; }
    RadioPage& radioPage() { return *radio; }
    TexturePage& texturePage() { return *textures; }
    ModelPage& modelPage() { return *model; }
    ClipPage& clipPage() { return *clips; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Clicking button runs handler through runGuarded.
    void onClick(QAbstractButton* button, std::function<void()> handler);
    // Connects the shell's panes to their handlers (the pages connect their own).
    void connectHandlers();
    // Delete, F2, Space and Ctrl+F, and the tooltips that name them.
    void connectKeys();
    // The row of pageRoutes for suffix; null for a suffix no page shows.
    const PageRoute* routeFor(const QString& suffix) const;

    // Open… button: asks for a file and opens it.
    void chooseAndOpen();
    // Play button and time slider of the player bar.
    void togglePlayback();
    void seekTo(int milliseconds);

    // Block pane buttons.
    // Import (append a block) or Replace (the selected one) from a package, an archive entry
    // or, for a dictionary, an image.
    void importBlock(bool replace);
    // Export writes the current block, or with several selected, each into a chosen folder.
    void exportBlock();
    void exportBlocks(const QList<int>& rows);
    void removeBlock();
    void renameSelectedBlock();
    void renamePackage();

    // Every edit passes through here: change alters the document's entries and shows the
    // result; the states before and after it become one step of the history, named name.
    // A change that throws records nothing.
    void edit(const QString& name, const std::function<void()>& change);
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
    // Adds the files at paths as new entries, in one edit; one that cannot be added adds none.
    void addFiles(const QStringList& paths);
    // Files dropped on the window (Dropping.cpp): opened, or added to the open archive.
    void dropFiles(const QStringList& paths);
    void replaceEntry();
    void extractEntries();
    void removeEntry();
    // Save and Save as… buttons.
    void save();
    void saveAs();
    // After work writing count files into folder was cancelled: the status bar says so and a
    // box lists the files written (whole, as they stay).
    void reportCancelled(const QString& action, const QStringList& written, qsizetype count, const QString& folder);

    std::unique_ptr<Dialogs> dialogsImpl;
    QHash<FileAction, QString> actionFolders;

    // The document goes last on teardown, after the pages' media objects that may read from it.
    Document document;
    EditHistory history;
    QTimer* refreshTimer = nullptr;
    // The block list's icons, made while the window is idle.
    TextureIcons icons;

    HeaderBar header;
    ArchivePane entries;
    BlockPane blocks;
    PlayerBar player;
    PreviewArea preview;

    // The pages the window itself drives, shared with the page table.
    std::shared_ptr<RadioPage> radio;
    std::shared_ptr<TexturePage> textures;
    std::shared_ptr<ModelPage> model;
    std::shared_ptr<ClipPage> clips;
    std::shared_ptr<TextPage> text;
    // Which page shows which suffix (MainWindow.cpp); a new page is one row there.
    QList<PageRoute> pageRoutes;
    Page* shown = nullptr;
};
