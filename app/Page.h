#pragma once

#include "app/PlayerBar.h"
#include "renderware/BlockList.h"

#include <QObject>

#include <memory>

// One page of the preview. The window keeps a table of which page a suffix calls for and
// hands it the entry, or the blocks of the entry's package, to show; the page owns the state,
// handlers and actions of what it shows. Each call starts from the window's reset preview.
class Page : public QObject {
public:
    // Shows entry index of the open document, for pages that take whole entries.
    virtual void showEntry(int /*index*/) {}
    // Shows one block of the open package, for pages that take packages.
    virtual void showBlock(const AssetBlock& /*block*/) {}
    // Lets go of what the page showed: playback stops, nothing of the last entry stays.
    virtual void reset() {}

    // The player bar's play button, slider and tick, for pages that show the bar.
    virtual void togglePlayback() {}
    virtual void seek(int /*milliseconds*/) {}
    // Where playback stands now, after advancing it by the time since the last tick.
    virtual PlaybackProgress tick(bool /*sliderHeld*/) { return {}; }
};

// How the window takes an entry of a suffix to its page: whole, or as a package of blocks.
enum class PageInput { Entry, Dictionary, AnimationPackage };

// A row of the window's page table; the table owns its pages (one may serve several rows).
struct PageRoute {
    QString suffix;
    std::shared_ptr<Page> page;
    PageInput input = PageInput::Entry;
};
