#pragma once

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

// The left pane: the archive's entries and the buttons that edit them.
struct ArchivePane {
    QWidget* archivePane = nullptr;
    QLabel* archiveTitle = nullptr;
    QLineEdit* archiveFilter = nullptr;
    QListWidget* archiveList = nullptr;
    QPushButton* addButton = nullptr;
    QPushButton* replaceButton = nullptr;
    QPushButton* extractButton = nullptr;
    QPushButton* removeButton = nullptr;
};

// Built hidden: only an archive shows it.
ArchivePane buildArchivePane();
