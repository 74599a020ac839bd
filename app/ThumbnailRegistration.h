#pragma once

#include <QString>

class MainWindow;

// Whether this account's .txd thumbnail handler names the provider class and the module it is
// registered with exists.
bool isThumbnailProviderEnabled();

// Registers the thumbnail module of programFolder as the provider of .txd thumbnails for this
// account, or removes that registration. A handler of another class is never touched. Throws
// std::runtime_error with the user's message.
void setThumbnailProvider(bool enable, const QString& programFolder);

// The Tools menu switch: registers or unregisters guarded, tells what it did, and sets the
// check mark from the state read back.
void toggleThumbnailProvider(MainWindow& window, bool checked, const QString& programFolder);
