#include "ModelPageTesting.h"

#include "support/GltfReader.h"

#include <QFile>
#include <QJsonArray>
#include <QStatusBar>

namespace {

GltfDocument writtenGlb(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return readGlb(file.readAll());
}

QStringList animationNames(const GltfDocument& document)
{
    QStringList names;
    for (const QJsonValue& animation : document.json["animations"].toArray())
        names.append(animation["name"].toString());
    return names;
}

TEST(GltfButton, ExportsTheShownModelWithTheClipsOfThePackagePlayedOnIt)
{
    DemoWindow demo("demo.img", "demo_vc_ped.dff");
    MainWindow& w = demo.w;
    QTemporaryDir out;

    // A model alone: its skin, no animation.
    demo.dialogs->answer("save", out.filePath("ped"));
    pressModelButton(w, "glTF…");
    GltfDocument document = writtenGlb(out.filePath("ped.glb"));
    EXPECT_EQ(document.json["skins"][0]["joints"].toArray().size(), w.modelPage().session().model().boneFrames.size());
    EXPECT_TRUE(animationNames(document).isEmpty());

    // On the clip page every clip of the shown package goes along.
    selectEntry(w, "demo_ped.ifp");
    demo.dialogs->answer("save", out.filePath("walking.gltf"));
    pressModelButton(w, "glTF…");
    QFile text(out.filePath("walking.gltf")), buffer(out.filePath("walking.bin"));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly) && buffer.open(QIODevice::ReadOnly));
    document = readGltf(text.readAll(), buffer.readAll());
    QStringList clips;
    for (const AssetBlock& block : w.openDocument().package.blocks)
        clips.append(block.name);
    EXPECT_EQ(animationNames(document), clips);
    EXPECT_TRUE(w.statusBar()->currentMessage().startsWith("Exported walking.gltf: 3 animations"));
    EXPECT_TRUE(demo.dialogs->warnings().isEmpty());

    // A barrel has no bones: the clips are left out and the status line says so.
    demo.dialogs->answer("choice", 0);
    demo.dialogs->answer("choose", dffRow(demo.vc, "demo_barrel.dff"));
    pressModelButton(w, "Choose DFF…");
    demo.dialogs->answer("save", out.filePath("barrel.glb"));
    pressModelButton(w, "glTF…");
    EXPECT_TRUE(animationNames(writtenGlb(out.filePath("barrel.glb"))).isEmpty());
    EXPECT_TRUE(w.statusBar()->currentMessage().contains("skipped: it matches no bone"));
}

} // namespace
