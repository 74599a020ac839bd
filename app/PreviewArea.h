#pragma once

class QLabel;
class QStackedWidget;
class QWidget;
class View;

// The right pane: the entry's name, the model bar, the page stack (a message or image label,
// and the View), the player bar and the footer line.
struct PreviewArea {
    QWidget* previewPane = nullptr;
    QLabel* infoLabel = nullptr;
    QStackedWidget* previewStack = nullptr;
    QLabel* previewLabel = nullptr; // page 0
    View* view = nullptr;           // page 1
    QLabel* footerLabel = nullptr;
};

// The pages of previewStack.
enum class PreviewPage { Label = 0, View = 1 };

// Places modelBar above the stack, view (the model page's) as its second page and playerBar
// below it.
PreviewArea buildPreviewArea(QWidget* modelBar, View* view, QWidget* playerBar);
