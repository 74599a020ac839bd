#pragma once

class QAction;
class QBoxLayout;
class QPushButton;

// The header row: logo, name and the global commands with the Tools menu.
struct HeaderBar {
    QPushButton* openButton = nullptr;
    QPushButton* toolsButton = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* saveAsButton = nullptr;
    QAction* undoAction = nullptr;
    QAction* redoAction = nullptr;
    QAction* toViceCityAction = nullptr;
    QAction* toSanAndreasAction = nullptr;
    QAction* toAnp3Action = nullptr;
    QAction* thumbnailsAction = nullptr;
};

// Adds the row's widgets to layout; the logo is drawn for devicePixelRatio.
HeaderBar buildHeaderBar(QBoxLayout* layout, double devicePixelRatio);
