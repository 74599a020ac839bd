#pragma once

#include "app/ClipBar.h"
#include "app/ClipPlayback.h"
#include "app/Page.h"

#include <QString>

class MainWindow;
class ModelPage;
class QAction;

// The clips of an animation package, played on the model page's model with the player bar and
// the page's own clip bar (frame steps, speed, loop, root motion), and the Tools menu's export
// of the package in the San Andreas layout.
class ClipPage : public Page {
public:
    ClipPage(MainWindow& shell, ModelPage& model);

    // Reads the clip and shows the model page with it, playing when it drives the model. A model
    // from another file that was not chosen for this package is let go first.
    void showBlock(const AssetBlock& block) override;
    void reset() override;
    void togglePlayback() override;
    void seek(int milliseconds) override;
    PlaybackProgress tick(bool sliderHeld) override;
    // The tick's step without the clock: a playing clip moves on by elapsedMs of play.
    void advance(qint64 elapsedMs);

    const ClipPlayback& playback() const { return clip; }
    const ClipBar& bar() const { return clipBar; }
    // The package on show as a model chosen for it remembers it: the document's path, and the
    // entry's name in an archive. Empty while none is.
    QString shownPackage() const;

    // The export acts on the package on show; the window enables it with it.
    void enableExport(bool enabled);
    QAction* toAnp3Action() const { return toAnp3; }

private:
    // Tools menu: the shown animation package written to a new San Andreas ANP3 file.
    void saveShownAsAnp3();
    // "," and ".": pauses and moves one frame back (-1) or forward (1).
    void step(int direction);
    // The frame counter, the slider and the Play button after the clip moved outside a tick.
    void showPosition();
    void showFrame();
    // Root motion applies only to a clip that moves the root; its tooltip says which.
    void showRootMotion();

    MainWindow& shell;
    ModelPage& model;
    ClipPlayback clip;
    ClipActions actions;
    ClipBar clipBar;
    QAction* toAnp3 = nullptr;
};
