#include "app/MainWindow.h"

#include "app/FilteredList.h"
#include "app/RunGuarded.h"
#include "preview/View.h"
#include "textures/TextureConversion.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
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
)";

const QString ConversionTip = QStringLiteral(
    "Open a PC TXD or select one in an IMG. Converts the entire dictionary in memory and removes source plugins.");

// Plain-text label, word wrap on unless asked otherwise.
QLabel* makeLabel(const QString& text, bool wrap = true)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    return label;
}

QWidget* makePane(QVBoxLayout*& layout, bool zeroMargins = false)
{
    auto* pane = new QWidget;
    layout = new QVBoxLayout(pane);
    if (zeroMargins)
        layout->setContentsMargins(0, 0, 0, 0);
    return pane;
}

QSpinBox* makeAngleSpin(const QString& word)
{
    auto* spin = new QSpinBox;
    spin->setRange(-90, 90);
    spin->setValue(0);
    spin->setPrefix(word + QLatin1Char(' '));
    spin->setSuffix(QStringLiteral("°"));
    return spin;
}

} // namespace

void MainWindow::guarded(const std::function<void()>& action)
{
    runGuarded(dialogs(), this, action);
}

QPushButton* MainWindow::addButton(QBoxLayout* layout, const QString& text, std::function<void()> handler)
{
    auto* button = new QPushButton(text);
    layout->addWidget(button);
    if (handler)
        connect(button, &QPushButton::clicked, this, [this, handler] { guarded(handler); });
    return button;
}

MainWindow::MainWindow()
    : dialogsImpl(std::make_unique<QtDialogs>())
{
    resize(1220, 760);
    setAcceptDrops(true);
    setWindowTitle(QStringLiteral("Kelvane [*]"));
    setStyleSheet(QString::fromUtf8(StyleSheet));

    auto* central = new QWidget;
    auto* centralLayout = new QVBoxLayout(central);
    setCentralWidget(central);

    // Header row.
    auto* header = new QHBoxLayout;
    centralLayout->addLayout(header);
    auto* logo = new QLabel;
    logo->setAccessibleName(QStringLiteral("KLVN logo"));
    logo->setFixedSize(44, 44);
    logo->setPixmap(QIcon(QStringLiteral(":/KLVN.png")).pixmap(QSize(44, 44), devicePixelRatioF()));
    header->addWidget(logo);
    QLabel* brand = makeLabel(QStringLiteral("KLVN"));
    brand->setObjectName(QStringLiteral("brand"));
    header->addWidget(brand);
    header->addWidget(makeLabel(QStringLiteral("Kelvane"), false));
    header->addStretch();

    openButton = addButton(header, QStringLiteral("Open…"), [this] { chooseAndOpen(); });
    openButton->setShortcut(QKeySequence(QKeySequence::Open));

    toolsButton = addButton(header, QStringLiteral("Tools"));
    toolsButton->setObjectName(QStringLiteral("tools"));
    auto* toolsMenu = new QMenu(toolsButton);
    toolsMenu->setToolTipsVisible(true);
    toViceCityAction = toolsMenu->addAction(QStringLiteral("Convert TXD to Vice City PC"));
    toViceCityAction->setEnabled(false);
    toViceCityAction->setToolTip(ConversionTip);
    toSanAndreasAction = toolsMenu->addAction(QStringLiteral("Convert TXD to San Andreas PC"));
    toSanAndreasAction->setEnabled(false);
    toSanAndreasAction->setToolTip(ConversionTip);
    toolsMenu->addSeparator();
    thumbnailsAction = toolsMenu->addAction(QStringLiteral("TXD thumbnails in Explorer"));
    thumbnailsAction->setCheckable(true);
    // Disabled until the thumbnail provider ships: an unconnected check mark would claim a
    // registration that never happened.
    thumbnailsAction->setEnabled(false);
    thumbnailsAction->setToolTip(
        QStringLiteral("Show the first texture for this Windows account. Keep the thumbnail DLL in this folder."));
    toolsButton->setMenu(toolsMenu);

    saveButton = addButton(header, QStringLiteral("Save"), [this] { save(); });
    saveButton->setObjectName(QStringLiteral("primary"));
    saveButton->setEnabled(false);
    saveButton->setShortcut(QKeySequence(QKeySequence::Save));
    saveButton->setToolTip(QStringLiteral("Save changes to the open file (Ctrl+S)"));

    saveAsButton = addButton(header, QStringLiteral("Save as…"), [this] { saveAs(); });
    saveAsButton->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    saveAsButton->setToolTip(QStringLiteral("Save under a new name (Ctrl+Shift+S)"));

    // Three panes.
    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->setChildrenCollapsible(false);
    centralLayout->addWidget(splitter, 1);

    QVBoxLayout* archiveLayout = nullptr;
    archivePane = makePane(archiveLayout);
    archivePane->hide();
    archiveTitle = makeLabel(QStringLiteral("ARCHIVE"));
    archiveLayout->addWidget(archiveTitle);
    const FilteredList archiveLists = addFilteredList(archiveLayout, QStringLiteral("Filter files or extensions"));
    archiveFilter = archiveLists.filter;
    archiveList = archiveLists.list;
    archiveList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* archiveRow1 = new QHBoxLayout;
    archiveLayout->addLayout(archiveRow1);
    addButton(archiveRow1, QStringLiteral("Add"), [this] { addEntries(); });
    addButton(archiveRow1, QStringLiteral("Replace"), [this] { replaceEntry(); });
    auto* archiveRow2 = new QHBoxLayout;
    archiveLayout->addLayout(archiveRow2);
    addButton(archiveRow2, QStringLiteral("Extract"), [this] { extractEntries(); });
    addButton(archiveRow2, QStringLiteral("Remove"), [this] { removeEntry(); });
    splitter->addWidget(archivePane);

    QVBoxLayout* blockLayout = nullptr;
    blockPane = makePane(blockLayout);
    blockPane->hide();
    blockTitle = makeLabel(QString());
    blockLayout->addWidget(blockTitle);
    renameBlockButton = addButton(blockLayout, QStringLiteral("Rename block…"), [this] { renamePackage(); });
    const FilteredList blockLists = addFilteredList(blockLayout, QStringLiteral("Filter entries"));
    blockFilter = blockLists.filter;
    blockList = blockLists.list;
    blockList->setIconSize(QSize(42, 42));
    auto* blockRow1 = new QHBoxLayout;
    blockLayout->addLayout(blockRow1);
    addButton(blockRow1, QStringLiteral("Import"), [this] { importBlock(false); });
    addButton(blockRow1, QStringLiteral("Replace"), [this] { importBlock(true); });
    auto* blockRow2 = new QHBoxLayout;
    blockLayout->addLayout(blockRow2);
    addButton(blockRow2, QStringLiteral("Export"), [this] { exportBlock(); });
    addButton(blockRow2, QStringLiteral("Rename"), [this] { renameSelectedBlock(); });
    addButton(blockRow2, QStringLiteral("Remove"), [this] { removeBlock(); });
    splitter->addWidget(blockPane);

    QVBoxLayout* previewLayout = nullptr;
    previewPane = makePane(previewLayout);
    infoLabel = makeLabel(QStringLiteral("Open or drop an IMG, TXD, IFP, DFF, ADF or MP3"));
    previewLayout->addWidget(infoLabel);

    QVBoxLayout* modelLayout = nullptr;
    modelBar = makePane(modelLayout, true);
    modelBar->hide();
    modelLabel = makeLabel(QStringLiteral("No model selected"));
    modelLayout->addWidget(modelLabel);
    variantCombo = new QComboBox;
    variantCombo->hide();
    modelLayout->addWidget(variantCombo);
    auto* modelRow = new QHBoxLayout;
    modelLayout->addLayout(modelRow);
    addButton(modelRow, QStringLiteral("Choose DFF…"), [this] { choosePreviewModel(); });
    bonesCheck = new QCheckBox(QStringLiteral("Bones"));
    modelRow->addWidget(bonesCheck);
    addButton(modelRow, QStringLiteral("OBJ…"), [this] { exportShownObj(); });
    // The rig transfer's buttons; their handlers come with it.
    weightsButton = addButton(modelRow, QStringLiteral("Weights…"));
    weightsButton->setToolTip(QStringLiteral(
        "Choose a donor to copy compatible weights or preview a San Andreas to Vice City rig transfer."));
    alignButton = addButton(modelRow, QStringLiteral("Align…"), [this] { chooseReference(); });

    QVBoxLayout* alignLayout = nullptr;
    alignPanel = makePane(alignLayout, true);
    alignPanel->hide();
    alignLabel = makeLabel(QString());
    alignLayout->addWidget(alignLabel);
    auto* alignRow = new QHBoxLayout;
    alignLayout->addLayout(alignRow);
    autoCheck = new QCheckBox(QStringLiteral("Auto"));
    autoCheck->setChecked(true); // as the View starts
    alignRow->addWidget(autoCheck);
    matchHeightCheck = new QCheckBox(QStringLiteral("Match height"));
    matchHeightCheck->setToolTip(
        QStringLiteral("Scale the posed model uniformly using neck-to-foot height. Also applies to OBJ export."));
    alignRow->addWidget(matchHeightCheck);
    armsSpin = makeAngleSpin(QStringLiteral("Arms"));
    alignRow->addWidget(armsSpin);
    legsSpin = makeAngleSpin(QStringLiteral("Legs"));
    alignRow->addWidget(legsSpin);
    addButton(alignRow, QStringLiteral("Clear"), [this] { clearReference(); });
    QPushButton* transferButton = addButton(alignLayout, QStringLiteral("Transfer to VC…"));
    transferButton->setObjectName(QStringLiteral("primary"));
    transferButton->setToolTip(QStringLiteral(
        "Experimental • Bake the current alignment and transfer the orange character’s VC rig to a new DFF."));
    modelLayout->addWidget(alignPanel);
    previewLayout->addWidget(modelBar);

    previewStack = new QStackedWidget;
    previewLabel = makeLabel(QStringLiteral("VICE CITY\n\nOpen a file to begin     Ctrl + O"));
    previewLabel->setAlignment(Qt::AlignCenter);
    previewLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    previewLabel->setStyleSheet(QStringLiteral("background:#111823;color:#adc1d8;font-size:13pt"));
    previewLabel->installEventFilter(this);
    previewStack->addWidget(previewLabel);
    view = new View;
    previewStack->addWidget(view);
    previewLayout->addWidget(previewStack, 1);

    QHBoxLayout* playerLayout = nullptr;
    playerBar = new QWidget;
    playerLayout = new QHBoxLayout(playerBar);
    playerLayout->setContentsMargins(0, 0, 0, 0);
    playerBar->hide();
    playButton = addButton(playerLayout, QStringLiteral("Play"), [this] { togglePlayback(); });
    timeSlider = new QSlider(Qt::Horizontal);
    playerLayout->addWidget(timeSlider, 1);
    timeLabel = makeLabel(QString(), false);
    timeLabel->setMinimumWidth(135);
    timeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    playerLayout->addWidget(timeLabel);
    previewLayout->addWidget(playerBar);

    footerLabel = makeLabel(QString());
    previewLayout->addWidget(footerLabel);
    splitter->addWidget(previewPane);
    splitter->setStretchFactor(2, 1);
    splitter->setSizes({275, 280, 620});

    connect(archiveList, &QListWidget::currentRowChanged, this,
            [this](int row) { guarded([this, row] { showEntry(row); }); });
    connect(blockList, &QListWidget::currentRowChanged, this,
            [this](int row) { guarded([this, row] { showBlock(row); }); });
    connect(toViceCityAction, &QAction::triggered, this,
            [this] { guarded([this] { convertShownDictionary(TargetPlatform::ViceCity); }); });
    connect(toSanAndreasAction, &QAction::triggered, this,
            [this] { guarded([this] { convertShownDictionary(TargetPlatform::SanAndreas); }); });

    // Plain state updates: no dialog can come from these.
    connect(bonesCheck, &QCheckBox::toggled, this, [this](bool checked) {
        view->showBones = checked;
        view->update();
    });
    connect(armsSpin, &QSpinBox::valueChanged, this, [this] { copyAlignment(); });
    connect(legsSpin, &QSpinBox::valueChanged, this, [this] { copyAlignment(); });
    connect(autoCheck, &QCheckBox::toggled, this, [this] { copyAlignment(); });
    connect(variantCombo, &QComboBox::activated, this, [this](int index) {
        guarded([this, index] {
            selectVariant(index);
            if (currentKind == QLatin1String("ifp"))
                showBlock(blockList->currentRow());
        });
    });
    connect(matchHeightCheck, &QCheckBox::toggled, this, [this](bool on) { guarded([this, on] { setMatchHeight(on); }); });
    connect(timeSlider, &QSlider::sliderMoved, this, [this](int value) { seekTo(value); });

    mediaPlayer.setAudioOutput(&audioOutput);
    connect(&mediaPlayer, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString& errorString) { statusBar()->showMessage(errorString); });

    refreshTimer = new QTimer(this);
    refreshTimer->setInterval(33);
    connect(refreshTimer, &QTimer::timeout, this, [this] { tick(); });
    refreshTimer->start();
    animationClock.start();

    statusBar()->showMessage(QStringLiteral("Save updates the open file. Save as… creates a copy."));
}

MainWindow::~MainWindow() = default;

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == previewLabel && event->type() == QEvent::Resize)
        fitPreviewImage();
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::fitPreviewImage()
{
    if (previewImage.isNull())
        return;
    previewLabel->setPixmap(QPixmap::fromImage(
        previewImage.scaled(previewLabel->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}
