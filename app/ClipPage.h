#pragma once

#include "app/ClipPlayback.h"
#include "app/Page.h"

class MainWindow;
class ModelPage;
class QAction;

// The clips of an animation package, played on the model page's model with the player bar, and
// the Tools menu's export of the package in the San Andreas layout.
class ClipPage : public Page {
public:
    ClipPage(MainWindow& shell, ModelPage& model);

    // Reads the clip and shows the model page with it, playing when it drives the model.
    void showBlock(const AssetBlock& block) override;
    void reset() override;
    void togglePlayback() override;
    void seek(int milliseconds) override;
    PlaybackProgress tick(bool sliderHeld) override;

    const ClipPlayback& playback() const { return clip; }

    // The export acts on the package on show; the window enables it with it.
    void enableExport(bool enabled);
    QAction* toAnp3Action() const { return toAnp3; }

private:
    // Tools menu: the shown animation package written to a new San Andreas ANP3 file.
    void saveShownAsAnp3();

    MainWindow& shell;
    ModelPage& model;
    ClipPlayback clip;
    QAction* toAnp3 = nullptr;
};
