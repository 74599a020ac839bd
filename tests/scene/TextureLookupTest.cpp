/*
 * Checks how the texture dictionary belonging to a model is found, first among the entries of an
 * in-memory archive and then among the files of a temporary directory. Both tests run a table of
 * cases through one lookup and compare the returned name and bytes. An empty expected name stands
 * for a miss, which must come back with an empty name.
 */
#include "scene/TextureLookup.h"

#include "archive/EntryImport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(TextureLookup, TheArchiveEntryOfTheModelsBaseNameIgnoringCase)
{
    ImgArchive archive;
    archive.entries = {inMemoryEntry("player.dff", "model"), inMemoryEntry("player.ifp", "clips"),
                       inMemoryEntry("PLAYER.TXD", "textures"), inMemoryEntry("player2.txd", "other"),
                       inMemoryEntry("car.txd.bak", "old")};
    struct Case {
        QString model;
        QString name;
    };
    // The last two cases must miss: car.txd.bak only starts like the wanted name, and "play" is
    // only the beginning of "player".
    const Case cases[] = {{"player.dff", "PLAYER.TXD"}, {"Player.DFF", "PLAYER.TXD"}, {"player2.dff", "player2.txd"},
                          {"car.dff", ""}, {"play.dff", ""}};
    for (const Case& c : cases) {
        const FoundDictionary found = findEntryDictionary(archive, c.model);
        EXPECT_EQ(found.name, c.name) << c.model.toStdString();
        EXPECT_EQ(found.bytes.isEmpty(), c.name.isEmpty()) << c.model.toStdString();
    }
    EXPECT_EQ(findEntryDictionary(archive, "player.dff").bytes, "textures");
}

TEST(TextureLookup, TheFileBesideTheModelWithAnyCaseOfItsSuffix)
{
    struct Case {
        QStringList files; // beside ped.dff
        QString found;
    };
    const Case cases[] = {
        {QStringList{"ped.txd"}, "ped.txd"},
        {QStringList{"ped.TXD"}, "ped.TXD"},
        {QStringList{"Ped.Txd"}, "Ped.Txd"},
        {QStringList{"ped.txd.bak", "peds.txd", "ped.img"}, ""},
        {QStringList{}, ""},
    };
    for (const Case& c : cases) {
        // A new directory per case keeps one case's files from answering the next.
        QTemporaryDir dir;
        const QStringList files = c.files + QStringList{"ped.dff"};
        for (const QString& name : files) {
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // The content is the file's own name, so the bytes compared below tell which file was
            // read. The QFile closes at the end of its loop pass, which flushes it before the
            // lookup.
            file.write(name.toLatin1());
        }
        const FoundDictionary found = findFileDictionary(dir.filePath("ped.dff"));
        EXPECT_EQ(found.name, c.found) << c.files.join(",").toStdString();
        if (!c.found.isEmpty())
            EXPECT_EQ(found.bytes, c.found.toLatin1());
    }
}

} // namespace
