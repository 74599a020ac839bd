#pragma once

#include "app/Page.h"

#include <QImage>

class MainWindow;
class QAction;
enum class TargetPlatform;

// The textures of a dictionary: one shown at a time over the checkerboard with its size and
// platform, and the Tools menu's two conversions of the whole dictionary.
class TexturePage : public Page {
public:
    explicit TexturePage(MainWindow& shell);

    void showBlock(const AssetBlock& block) override;
    void reset() override;

    // The conversions act on the dictionary on show; the window enables them with it.
    void enableConversions(bool enabled);
    QAction* toViceCityAction() const { return toViceCity; }
    QAction* toSanAndreasAction() const { return toSanAndreas; }

    // The texture shown at full size; null while none is.
    const QImage& image() const { return shownImage; }
    // Shows the full-size image scaled into the preview label, aspect ratio kept.
    void fitImage();

private:
    // Converts the shown dictionary for target as one edit.
    void convertShownDictionary(TargetPlatform target);

    MainWindow& shell;
    QImage shownImage;
    QAction* toViceCity = nullptr;
    QAction* toSanAndreas = nullptr;
};
