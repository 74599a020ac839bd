#pragma once

#include "archive/ImgArchive.h"

#include <QList>
#include <QString>

#include <functional>

enum class DemoGame { ViceCity, SanAndreas };

// One kind of demo asset (plain files, textures, animations, radio, ...) gives the entries
// it puts into the demo archive of a game. Each kind registers itself from its own .cpp:
//   const bool registered = registerDemoAssets("textures", [](DemoGame game) { ... });
using DemoAssetSource = std::function<QList<ImgEntry>(DemoGame game)>;
bool registerDemoAssets(const QString& kind, DemoAssetSource source);

// Every registered kind's entries, kinds in name order so the archives are reproducible.
QList<ImgEntry> demoEntries(DemoGame game);

// Writes demo.img + demo.dir (Vice City) and demo-sa.img (San Andreas) into folder,
// replacing earlier ones. Throws the user's message on failure.
void writeDemoArchives(const QString& folder);
