#pragma once

#include "app/BlockPaneTesting.h"
#include "app/DemoCopy.h"
#include "app/MainWindow.h"
#include "archive/ImgArchive.h"
#include "preview/View.h"
#include "support/DffFixtures.h"
#include "support/ImgBuilder.h"
#include "support/gui/TestWindow.h"

#include <QFileInfo>
#include <QListWidget>

#include <gtest/gtest.h>

// Selects the archive row with that name, as a click in the list would; the document
// follows it.
inline void selectEntry(MainWindow& w, const QString& name)
{
    const QList<QListWidgetItem*> items = w.archivePane().archiveList->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << name.toStdString();
    w.archivePane().archiveList->setCurrentItem(items.first());
    ASSERT_EQ(w.openDocument().archive.entries.value(w.openDocument().currentIndex).name, name);
}

// The window on a fresh copy of the demo archives, opened on archive ("demo.img" or
// "demo-sa.img") and showing its entry. The copy is the base so that it outlives the window,
// which holds the archive open.
struct DemoWindow : DemoCopy {
    TestWindow t;
    MainWindow& w = t.window;
    ScriptedDialogs* dialogs = t.dialogs;

    DemoWindow(const QString& archive, const QString& entry)
    {
        w.open(dir.filePath(archive));
        selectEntry(w, entry);
    }
};

// Presses the model bar's button with that text.
inline void pressModelButton(MainWindow& w, const QString& text)
{
    pressButton(w.modelPage().bar().modelBar, text);
}

// The row of entry name in the list of an archive's DFF entries that the entry chooser shows.
inline int dffRow(const QString& archivePath, const QString& name)
{
    int row = 0;
    for (const ImgEntry& entry : readImgArchive(archivePath).entries) {
        if (QFileInfo(entry.name).suffix().toLower() != QLatin1String("dff"))
            continue;
        if (entry.name == name)
            return row;
        ++row;
    }
    ADD_FAILURE() << "no DFF entry " << name.toStdString();
    return -1;
}

inline QByteArray entryBytes(const QString& archivePath, const QString& name)
{
    const ImgArchive archive = readImgArchive(archivePath);
    for (qsizetype i = 0; i < archive.entries.size(); ++i)
        if (archive.entries[i].name == name)
            return readEntryData(archive, i);
    ADD_FAILURE() << "no entry " << name.toStdString();
    return {};
}

// A standing humanoid DFF, Z up, its left side towards +X: pelvis 1, spine 2, neck 4,
// shoulders and hands 22/24 and 32/34, hips 41/51 and below each hip, footDrop down, a foot
// tagged with the given tags. One unskinned triangle on the clump's root frame.
inline QByteArray humanoidDff(float footDrop = 0.9f, int leftFootTag = 43, int rightFootTag = 53)
{
    struct Joint {
        const char* name;
        int tag;
        int parent;
        QVector3D offset;
    };
    const Joint joints[] = {
        {"Pelvis", 1, 0, {0, 0, 1}},           {"Spine", 2, 1, {0, 0, 0.2f}},
        {"Neck", 4, 2, {0, 0, 0.5f}},          {"R UpperArm", 22, 2, {-0.2f, 0, 0.4f}},
        {"R Hand", 24, 4, {-0.5f, 0, 0}},      {"L UpperArm", 32, 2, {0.2f, 0, 0.4f}},
        {"L Hand", 34, 6, {0.5f, 0, 0}},       {"L Thigh", 41, 1, {0.1f, 0, 0}},
        {"L Foot", leftFootTag, 8, {0, 0, -footDrop}}, {"R Thigh", 51, 1, {-0.1f, 0, 0}},
        {"R Foot", rightFootTag, 10, {0, 0, -footDrop}},
    };
    DffClump clump;
    clump.frames.first().name = "humanoid";
    int index = 0;
    for (const Joint& joint : joints) {
        DffFrame frame;
        frame.name = joint.name;
        frame.parent = joint.parent;
        frame.matrix.translate(joint.offset);
        frame.boneId = joint.tag;
        clump.frames.append(frame);
        clump.frames[1].hierarchy.append({joint.tag, index++, 0});
    }
    DffGeometry body;
    body.positions = {{-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0, 0, 1.9f}};
    body.triangles = {{0, 1, 2, 0}};
    clump.geometries = {body};
    clump.atomics = {{0, 0}};
    return dffClump(clump);
}
