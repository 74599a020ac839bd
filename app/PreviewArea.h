#pragma once

class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QWidget;
class View;

// The right pane: the entry's name, the model bar, the page stack (a message or image label,
// the View and a text view), the player bar and the footer line.
struct PreviewArea {
    QWidget* previewPane = nullptr;
    QLabel* infoLabel = nullptr;
    QStackedWidget* previewStack = nullptr;
    QLabel* previewLabel = nullptr;     // page 0
    View* view = nullptr;               // page 1
    QPlainTextEdit* textView = nullptr; // page 2, read-only
    QLabel* footerLabel = nullptr;
};

// The pages of previewStack.
enum class PreviewPage { Label = 0, View = 1, Text = 2 };

// Places modelBar above the stack, view (the model page's) as its second page and playerBar
// below it.
PreviewArea buildPreviewArea(QWidget* modelBar, View* view, QWidget* playerBar);
