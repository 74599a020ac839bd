#pragma once

#include "app/ModelBar.h"

#include <QString>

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

// "Transfer to VC…"'s tooltip while it can work; otherwise the tooltip says why not.
inline const QString TransferTip =
    QStringLiteral("Experimental • Bake the current alignment and transfer the orange character’s VC rig to a new DFF.");

// Built hidden; its buttons stand for the clear and transfer actions.
AlignmentPanel buildAlignmentPanel(const ModelActions& actions);
