#pragma once

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

// The clip page's own row under the player bar: frame steps, the frame counter, speed, loop
// and root motion.
struct ClipBar {
    QWidget* clipBar = nullptr;
    QPushButton* stepBackButton = nullptr;
    QPushButton* stepForwardButton = nullptr;
    QLabel* frameLabel = nullptr;
    QComboBox* speedCombo = nullptr; // each item's data is its speed factor
    QCheckBox* loopCheck = nullptr;
    QCheckBox* rootMotionCheck = nullptr;
};

// The clip page's actions its step buttons stand for.
struct ClipActions {
    QAction* stepBack = nullptr;
    QAction* stepForward = nullptr;
};

// The speeds offered, as the combo lists them; 1× is chosen at first.
inline constexpr double PlaybackSpeeds[] = {0.25, 0.5, 1.0, 2.0};

// Built hidden, looping, with root motion on.
ClipBar buildClipBar(const ClipActions& actions);
