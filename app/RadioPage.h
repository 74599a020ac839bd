#pragma once

#include "app/AudioPlayback.h"
#include "app/Page.h"

class MainWindow;

// ADF and MP3 entries: the station's name and the audio on the player bar.
class RadioPage : public Page {
public:
    explicit RadioPage(MainWindow& shell);

    void showEntry(int index) override;
    void reset() override;
    void togglePlayback() override;
    void seek(int milliseconds) override;
    PlaybackProgress tick(bool sliderHeld) override;

    AudioPlayback& audio() { return playback; }

private:
    MainWindow& shell;
    AudioPlayback playback;
};
