#pragma once

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QWidget;

// The alignment controls at the foot of the model bar, shown while a reference is loaded.
struct AlignmentPanel {
    QWidget* alignPanel = nullptr;
    QLabel* alignLabel = nullptr;
    QCheckBox* autoCheck = nullptr;
    QCheckBox* matchHeightCheck = nullptr;
    QSpinBox* armsSpin = nullptr;
    QSpinBox* legsSpin = nullptr;
    QPushButton* clearButton = nullptr;
    QPushButton* transferButton = nullptr;
};

// Built hidden.
AlignmentPanel buildAlignmentPanel();
