#pragma once

#include "samples/DemoAssets.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The demo tool's archives, written once per run (they take a while), copied for each test.
struct DemoCopy {
    QTemporaryDir dir;
    QString vc = dir.filePath("demo.img");
    QString sa = dir.filePath("demo-sa.img");
    DemoCopy()
    {
        static QTemporaryDir written;
        static const bool ready = (writeDemoArchives(written.path()), true);
        Q_UNUSED(ready);
        for (const char* file : {"demo.img", "demo.dir", "demo-sa.img"})
            EXPECT_TRUE(QFile::copy(written.filePath(file), dir.filePath(file))) << file;
    }
};
