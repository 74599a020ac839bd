#pragma once

#include "BlockPaneTesting.h"
#include "support/gui/TestWindow.h"

#include <QDir>
#include <QFile>

// An archive open in the real window, with a scratch folder beside it.
struct OpenArchive : TestWindow {
    QString path;

    // Writes a Vice City archive name.img + name.dir (or a VER2 one) and opens it.
    void open(const QList<FixtureEntry>& entries, bool ver2 = false, const QString& name = "gta3")
    {
        if (ver2) {
            path = putFile(dir, name + ".img", ver2Archive(entries));
        } else {
            const DirArchiveBytes bytes = dirArchive(entries);
            putFile(dir, name + ".dir", bytes.dir);
            path = putFile(dir, name + ".img", bytes.img);
        }
        w.open(path);
        EXPECT_TRUE(dialogs->warnings().isEmpty());
    }

    // A file in a subfolder of the scratch folder (created on demand).
    QString file(const QString& folder, const QString& name, const QByteArray& bytes)
    {
        QDir(dir.path()).mkpath(folder);
        return putFile(dir, folder + "/" + name, bytes);
    }
};

