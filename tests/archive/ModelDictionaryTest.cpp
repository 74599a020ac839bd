/*
 * Checks that a model's texture dictionary is found by base name in any letter case, among the
 * entries of an archive, where the result is an index or -1, and among the files beside the model,
 * where it is a path or an empty string.
 */
#include "archive/ModelDictionary.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

ImgArchive archiveOf(const QStringList& names)
{
    ImgArchive archive;
    for (const QString& name : names)
        archive.entries.append(ImgEntry{name, 0, 0, QByteArray("x")});
    return archive;
}

TEST(ModelDictionary, TheEntryWithTheModelsBaseNameAndTxdInAnyCase)
{
    const ImgArchive archive = archiveOf({"ped.dff", "other.txd", "Ped.TXD", "car.v2.txd"});
    struct Case {
        QString model;
        qsizetype entry;
    };
    // The base name runs up to the last dot: car.v2.dff finds car.v2.txd at index 3, while car.dff
    // does not.
    for (const Case& test : {Case{"ped.dff", 2}, Case{"PED.DFF", 2}, Case{"car.v2.dff", 3}, Case{"car.dff", -1},
                             Case{"txd.dff", -1}})
        EXPECT_EQ(findModelDictionary(archive, test.model), test.entry) << test.model.toStdString();
}

TEST(ModelDictionary, TheFileBesideTheModelInAnyCaseTheExactNameFirst)
{
    QTemporaryDir dir;
    auto touch = [&](const QString& name) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    touch("Ped.DFF");
    EXPECT_EQ(findModelDictionaryFile(dir.filePath("Ped.DFF")), QString());
    touch("PED.txd");
    EXPECT_EQ(findModelDictionaryFile(dir.filePath("Ped.DFF")), dir.filePath("PED.txd"));
    // Puts Ped.txd next to PED.txd, which takes a case-sensitive file system, so that both match
    // and the exact spelling has to win.
    touch("Ped.txd");
    EXPECT_EQ(findModelDictionaryFile(dir.filePath("Ped.DFF")), dir.filePath("Ped.txd"));
    // A folder of that name is no dictionary.
    QDir(dir.path()).mkdir("car.txd");
    EXPECT_EQ(findModelDictionaryFile(dir.filePath("car.dff")), QString());
}

} // namespace
