#pragma once

#include "app/ClipPlayback.h"
#include "app/Page.h"

class MainWindow;
class ModelPage;

// The clips of an animation package, played on the model page's model with the player bar.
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

private:
    MainWindow& shell;
    ModelPage& model;
    ClipPlayback clip;
};
