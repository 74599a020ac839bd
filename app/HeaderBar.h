#pragma once

#include <QList>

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
    QAction* thumbnailsAction = nullptr;
};

// Adds the row's widgets to layout; the logo is drawn for devicePixelRatio. The Tools menu
// lists conversions (the texture and clip pages') between the history and the thumbnails.
HeaderBar buildHeaderBar(QBoxLayout* layout, double devicePixelRatio, const QList<QAction*>& conversions);
