#pragma once

#include <QWidget>

// Stand-in for the model and animation viewer: it draws nothing yet and only holds the
// state the window reads and writes (clip time for the shared tick, the alignment inputs
// and the bones switch).
class View : public QWidget {
public:
    explicit View(QWidget* parent = nullptr);

    struct Clip {
        double duration = 0.0; // seconds; 0 when no clip is loaded
    };

    Clip clip;
    double playbackTime = 0.0; // seconds into clip
    bool showBones = false;
    bool autoAlign = false;
    int armsAngle = 0; // degrees
    int legsAngle = 0; // degrees
};
