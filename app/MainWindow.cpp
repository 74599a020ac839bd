/*
 * Builds the main window and connects its widgets to the code that answers them. The constructor
 * creates the pages first, because the header, the player bar and the preview area take actions
 * and widgets from them; then it builds the panes, and after that it connects the handlers and
 * starts the tick timer. Button clicks, undo, redo and row changes in the two lists pass through
 * guarded. A row change leads to showEntry or showBlock, and the event filter refits the image and
 * holds back status tips.
 */
#include "app/MainWindow.h"

#include "app/RunGuarded.h"
#include "app/ThumbnailRegistration.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>

namespace {

const char* const StyleSheet = R"(
QWidget { font: 10pt "Segoe UI"; background: #19202d; color: #e5edf7; }
QLabel#brand { font: bold 16pt "Segoe UI"; color: #66e4db; }
QLineEdit, QListWidget { background: #101722; border: 1px solid #313f53; border-radius: 5px; padding: 5px; }
QListWidget::item { padding: 5px; border-radius: 3px; }
QListWidget::item:selected { background: #285366; color: white; }
QPushButton { background: #303e52; border: 1px solid #435369; border-radius: 5px; padding: 6px 9px; }
QPushButton:hover { background: #435870; }
QPushButton#primary { background: #65e0d2; color: #122132; font-weight: bold; }
QPushButton#primary:disabled { background: #243142; color: #8b9cb3; }
QPushButton:disabled { color: #748296; }
QMenu { background: #202b3b; border: 1px solid #435369; padding: 5px; }
QMenu::item { padding: 7px 22px 7px 12px; }
QMenu::item:selected { background: #285366; color: white; }
QMenu::item:disabled { color: #94a6bd; }
QPushButton#tools { padding-right: 22px; }
QPushButton#tools::menu-indicator { subcontrol-position: right center; right: 6px; }
QSplitter::handle { background: #303e52; }
QStatusBar { color: #9fb5cc; }
QSlider::groove:horizontal { height: 5px; background: #435369; }
QSlider::sub-page:horizontal { background: #63dacd; }
QSlider::handle:horizontal { width: 12px; margin: -4px 0; background: #f19abc; border-radius: 6px; }
QCheckBox::indicator, QMenu::indicator { width: 14px; height: 14px; border: 2px solid #8fa3bd; border-radius: 3px; background: #101722; }
QCheckBox::indicator:hover { border-color: #65e0d2; }
QCheckBox::indicator:checked, QMenu::indicator:checked { background: #65e0d2; border-color: #65e0d2; }
QCheckBox::indicator:disabled, QMenu::indicator:disabled { border-color: #4a586b; }
QCheckBox::indicator:checked:disabled, QMenu::indicator:checked:disabled { background: #4a586b; }
)";

} // namespace

void MainWindow::guarded(const std::function<void()>& action)
{
    // dialogs() is looked up on each call, so an interface installed later with setDialogs is the
    // one used.
    runGuarded(dialogs(), this, action);
}

void MainWindow::onClick(QAbstractButton* button, std::function<void()> handler)
{
    // The lambda holds its own copy of handler, which must outlive this call for as long as the
    // button is connected.
    connect(button, &QAbstractButton::clicked, this, [this, handler] { guarded(handler); });
}

// Members are initialised in the order the header declares them, so model has to stay declared
// before clips, which takes a reference to it, and all pages before pageRoutes, which shares them.
// The panes are not built yet while the page constructors run; a page may keep the reference to
// the window there but must not reach for its widgets.
MainWindow::MainWindow()
    : dialogsImpl(std::make_unique<QtDialogs>())
    , radio(std::make_shared<RadioPage>(*this))
    , textures(std::make_shared<TexturePage>(*this))
    , model(std::make_shared<ModelPage>(*this))
    , clips(std::make_shared<ClipPage>(*this, *model))
    , text(std::make_shared<TextPage>(*this))
    , pageRoutes{{QStringLiteral("txd"), textures, PageInput::Dictionary},
                 {QStringLiteral("ifp"), clips, PageInput::AnimationPackage},
                 {QStringLiteral("dff"), model, PageInput::Entry},
                 {QStringLiteral("adf"), radio, PageInput::Entry},
                 {QStringLiteral("mp3"), radio, PageInput::Entry},
                 {QStringLiteral("txt"), text, PageInput::Entry},
                 {QStringLiteral("ide"), text, PageInput::Entry},
                 {QStringLiteral("ipl"), text, PageInput::Entry},
                 {QStringLiteral("dat"), text, PageInput::Entry},
                 {QStringLiteral("cfg"), text, PageInput::Entry}}
{
    resize(1220, 760);
    setAcceptDrops(true);
    // Qt replaces [*] with the modified mark while the window is flagged as modified and with
    // nothing otherwise.
    setWindowTitle(QStringLiteral("Kelvane [*]"));
    setStyleSheet(QString::fromUtf8(StyleSheet));

    auto* central = new QWidget;
    auto* centralLayout = new QVBoxLayout(central);
    setCentralWidget(central);
    auto* headerLayout = new QHBoxLayout;
    centralLayout->addLayout(headerLayout);
    // The conversions belong to the pages, so the Tools menu triggers the pages' own actions and
    // needs no handler for them here.
    header = buildHeaderBar(headerLayout, devicePixelRatioF(),
                            {textures->toViceCityAction(), textures->toSanAndreasAction(), clips->toAnp3Action()});

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->setChildrenCollapsible(false);
    centralLayout->addWidget(splitter, 1);
    entries = buildArchivePane();
    splitter->addWidget(entries.archivePane);
    blocks = buildBlockPane();
    splitter->addWidget(blocks.blockPane);
    // The player bar comes before the preview area, which takes it as one of its parts.
    player = buildPlayerBar(clips->bar().clipBar);
    preview = buildPreviewArea(model->bar().modelBar, model->view(), player.playerBar);
    // Resizes of the label arrive in eventFilter, which compares against preview.previewLabel.
    preview.previewLabel->installEventFilter(this);
    splitter->addWidget(preview.previewPane);
    fixPlayButtonWidth(player);
    // Index 2 is the preview pane, the third one added, so it takes the extra width when the
    // window grows; the order of the addWidget calls matters here and in setSizes.
    splitter->setStretchFactor(2, 1);
    splitter->setSizes({275, 280, 620});

    // Both connect calls read the pane structs, so they have to follow the last of the build
    // functions.
    connectHandlers();
    connectKeys();

    refreshTimer = new QTimer(this);
    // 33 ms gives about 30 ticks a second.
    refreshTimer->setInterval(33);
    connect(refreshTimer, &QTimer::timeout, this, [this] { tick(); });
    refreshTimer->start();

    icons.list = blocks.blockList;
    icons.timer = new QTimer(this);
    // A zero interval fires whenever the event loop has dealt with its pending events, so each
    // round of icons has to be short to keep the window responsive. The timer is created here but
    // not started.
    icons.timer->setInterval(0);
    connect(icons.timer, &QTimer::timeout, this, [this] { makeIcons(icons); });

    // Menus, hovered actions and buttons send status tips to the window; an empty one would
    // wipe the last action's message. The window's own messages are the only ones shown.
    installEventFilter(this);
    statusBar()->showMessage(QStringLiteral("Save updates the open file. Save as… creates a copy."));
}

void MainWindow::connectHandlers()
{
    onClick(header.openButton, [this] { chooseAndOpen(); });
    onClick(header.saveButton, [this] { save(); });
    onClick(header.saveAsButton, [this] { saveAs(); });
    connect(header.undoAction, &QAction::triggered, this, [this] { guarded([this] { undo(); }); });
    connect(header.redoAction, &QAction::triggered, this, [this] { guarded([this] { redo(); }); });
    header.thumbnailsAction->setChecked(isThumbnailProviderEnabled());
    // triggered comes from the user and not from setChecked, so setting the initial check mark
    // does not run the toggle.
    connect(header.thumbnailsAction, &QAction::triggered, this, [this](bool checked) {
        toggleThumbnailProvider(*this, checked, QCoreApplication::applicationDirPath());
    });

    onClick(entries.addButton, [this] { addEntries(); });
    onClick(entries.replaceButton, [this] { replaceEntry(); });
    onClick(entries.extractButton, [this] { extractEntries(); });
    // Qt reports row -1 when the list loses its current item, for example on being cleared, so
    // showEntry must accept -1; the same holds for showBlock below.
    connect(entries.archiveList, &QListWidget::currentRowChanged, this,
            [this](int row) { guarded([this, row] { showEntry(row); }); });

    onClick(blocks.renameBlockButton, [this] { renamePackage(); });
    onClick(blocks.importButton, [this] { importBlock(false); });
    onClick(blocks.replaceButton, [this] { importBlock(true); });
    onClick(blocks.exportButton, [this] { exportBlock(); });
    connect(blocks.blockList, &QListWidget::currentRowChanged, this,
            [this](int row) { guarded([this, row] { showBlock(row); }); });

    // sliderMoved is sent while the user drags the handle, not when code sets the value, so moving
    // the slider from code does not cause a seek.
    connect(player.timeSlider, &QSlider::sliderMoved, this, [this](int value) { seekTo(value); });
}

MainWindow::~MainWindow() = default;

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == preview.previewLabel && event->type() == QEvent::Resize)
        textures->fitImage();
    // Returning true stops the event here, before QMainWindow would put the tip in the status bar.
    if (watched == this && event->type() == QEvent::StatusTip)
        return true;
    return QMainWindow::eventFilter(watched, event);
}
