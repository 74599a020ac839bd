#pragma once

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

// The middle pane: the blocks (textures or clips) of the shown package.
struct BlockPane {
    QWidget* blockPane = nullptr;
    QLabel* blockTitle = nullptr;
    QPushButton* renameBlockButton = nullptr; // the package's own name, animation packages only
    QLineEdit* blockFilter = nullptr;
    QListWidget* blockList = nullptr;
    QPushButton* importButton = nullptr;
    QPushButton* replaceButton = nullptr;
    QPushButton* exportButton = nullptr;
    QPushButton* renameButton = nullptr;
    QPushButton* removeButton = nullptr;
};

// Built hidden: only a TXD or IFP shows it.
BlockPane buildBlockPane();
