#pragma once

#include "app/Dialogs.h"
#include "app/ListChooser.h"
#include "archive/ImgArchive.h"
#include "models/Model.h"
#include "renderware/BlockList.h"

#include <QAudioOutput>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QMainWindow>
#include <QMediaPlayer>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QTimer;
class View;
enum class TargetPlatform;

// The program's only window. The construction and wiring live in MainWindow.cpp; each
// concern's handlers live in a source of their own (Document, Preview, EntryOperations,
// Saving). Widgets and document state are public so those handlers and the GUI tests can
// reach them without accessor boilerplate.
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
    // Refills archiveList and shows entry row (-1: none).
    void refreshEntryList(int row);
    // Standalone for a document without an archive path, else the archive's layout.
    ArchiveKind documentKind() const;

    // Resets the preview and shows entry index on the page its suffix calls for.
    void showEntry(int index);
    // Stops audio and animation and empties the audio source.
    void stopPlayback();
    // Fills blockList from package and shows block row (textures or clips).
    void refreshBlockPanel(int row);
    // Shows block row of package in the preview (-1: none).
    void showBlock(int row);
    // The animation side of showBlock: reads the clip and sets up its page and player bar.
    void showClip(const AssetBlock& block);
    // Commits an edited copy of package into the shown entry's in-memory bytes, marks the
    // document modified and shows block row again. A package that cannot be written
    // changes nothing.
    void storePackage(const BlockList& edited, int row);

    // Shows the full-size preview image scaled into previewLabel, aspect ratio kept.
    void fitPreviewImage();

    // Model page (preview/ModelPage.cpp).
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
    // Adds a button to layout; clicking it runs handler through runGuarded. A button
    // without a handler is left unconnected.
    QPushButton* addButton(QBoxLayout* layout, const QString& text,
                           std::function<void()> handler = nullptr);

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

    // Archive pane buttons: edits of the in-memory entry list, and extraction to disk.
    void addEntries();
    void replaceEntry();
    void extractEntries();
    void removeEntry();
    // Sets the modified flag and enables saveButton after an in-memory edit.
    void markModified();
    // Save and Save as… buttons.
    void save();
    void saveAs();

    std::unique_ptr<Dialogs> dialogsImpl;

public:
    // Document state. Declaration order is the reverse of the teardown order: the media
    // player goes before the buffer and the output it uses, the document goes last.
    ImgArchive archive;
    QString documentPath;
    QString lastFolder;
    BlockList package;
    QString currentKind;
    int currentIndex = -1;
    bool animationPlaying = false;
    QList<Model> variants; // clumps of the shown DFF
    QString modelName;     // display name of the DFF the variants came from
    QByteArray referenceBytes; // DFF bytes of the orange reference; empty without one

    QAudioOutput audioOutput;
    QBuffer audioBuffer;
    QMediaPlayer mediaPlayer;
    QImage previewImage;
    QElapsedTimer animationClock;
    QTimer* refreshTimer = nullptr;

    // Header.
    QPushButton* openButton = nullptr;
    QPushButton* toolsButton = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* saveAsButton = nullptr;
    QAction* toViceCityAction = nullptr;
    QAction* toSanAndreasAction = nullptr;
    QAction* thumbnailsAction = nullptr;

    // Archive pane.
    QWidget* archivePane = nullptr;
    QLabel* archiveTitle = nullptr;
    QLineEdit* archiveFilter = nullptr;
    QListWidget* archiveList = nullptr;

    // Block pane.
    QWidget* blockPane = nullptr;
    QLabel* blockTitle = nullptr;
    QPushButton* renameBlockButton = nullptr;
    QLineEdit* blockFilter = nullptr;
    QListWidget* blockList = nullptr;

    // Preview pane.
    QWidget* previewPane = nullptr;
    QLabel* infoLabel = nullptr;
    QWidget* modelBar = nullptr;
    QLabel* modelLabel = nullptr;
    QComboBox* variantCombo = nullptr;
    QCheckBox* bonesCheck = nullptr;
    QPushButton* weightsButton = nullptr;
    QPushButton* alignButton = nullptr;
    QWidget* alignPanel = nullptr;
    QLabel* alignLabel = nullptr;
    QCheckBox* autoCheck = nullptr;
    QCheckBox* matchHeightCheck = nullptr;
    QSpinBox* armsSpin = nullptr;
    QSpinBox* legsSpin = nullptr;
    QStackedWidget* previewStack = nullptr;
    QLabel* previewLabel = nullptr;
    View* view = nullptr;
    QWidget* playerBar = nullptr;
    QPushButton* playButton = nullptr;
    QSlider* timeSlider = nullptr;
    QLabel* timeLabel = nullptr;
    QLabel* footerLabel = nullptr;
};
