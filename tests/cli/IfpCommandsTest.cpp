#include "tests/cli/CliTesting.h"

#include "animations/AnimationClip.h"
#include "renderware/BlockList.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

TEST(CliIfpList, JsonGivesTheClipsOfBothLayouts)
{
    CliFolder folder;
    for (const QString& input : {QString("demo.img:demo_ped.ifp"), QString("demo-sa.img:demo_sa_ped.ifp")}) {
        const CliRun run = folder.run({"ifp", "list", input, "--json"});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        const QJsonObject document = QJsonDocument::fromJson(run.out.toUtf8()).object();
        const QString archivePath = folder.file(input.section(':', 0, 0));
        const ImgArchive archive = readImgArchive(archivePath);
        const QByteArray bytes = readEntryData(archive, entryIndex(archive, input.section(':', 1)));
        const BlockList package = splitPackage(bytes);
        EXPECT_EQ(document["layout"].toString(), bytes.left(4));
        EXPECT_EQ(document["name"].toString(), package.name);
        const QJsonArray clips = document["clips"].toArray();
        ASSERT_EQ(clips.size(), package.blocks.size());
        for (qsizetype i = 0; i < clips.size(); ++i) {
            const AnimationClip clip = readClip(package.blocks[i].data);
            EXPECT_EQ(clips[i]["name"].toString(), package.blocks[i].name);
            EXPECT_EQ(clips[i]["tracks"].toInt(), clip.tracks.size());
            EXPECT_FLOAT_EQ(float(clips[i]["duration"].toDouble()), clip.duration);
        }
    }
}

TEST(CliIfpConvert, WritesAnp3AsAnpkWithTheSameClips)
{
    CliFolder folder;
    CliRun run = folder.run({"ifp", "convert", "demo-sa.img:demo_sa_ped.ifp", "-o", "ped.ifp"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QByteArray written = fileBytes(folder.file("ped.ifp"));
    EXPECT_TRUE(written.startsWith("ANPK"));
    const ImgArchive archive = readImgArchive(folder.sa);
    const BlockList source = splitPackage(readEntryData(archive, entryIndex(archive, "demo_sa_ped.ifp")));
    const BlockList result = splitPackage(written);
    EXPECT_EQ(result.name, source.name);
    ASSERT_EQ(result.blocks.size(), source.blocks.size());
    for (qsizetype i = 0; i < source.blocks.size(); ++i) {
        EXPECT_EQ(result.blocks[i].name, source.blocks[i].name);
        EXPECT_EQ(result.blocks[i].data, source.blocks[i].data);
    }

    writeFile(folder.file("empty.ifp"), QByteArray("ANPK\x10\0\0\0INFO\x08\0\0\0\0\0\0\0ped\0", 24));
    const auto before = snapshot(folder.path);
    const struct {
        QStringList call;
        QString message;
    } cases[] = {
        {{"ifp", "convert", "demo-sa.img:demo_sa_ped.ifp", "-o", "ped.ifp"}, "ped.ifp: Already exists"},
        {{"ifp", "convert", "empty.ifp", "-o", "out.ifp"}, "empty.ifp: An IFP needs at least one clip"},
        {{"ifp", "convert", "demo.img:textures.txd", "-o", "out.ifp"}, "demo.img:textures.txd: Choose an IFP"},
    };
    for (const auto& c : cases) {
        run = folder.run(c.call);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.startsWith(c.message)) << run.err.toStdString();
    }
    EXPECT_EQ(snapshot(folder.path), before);
}

} // namespace
