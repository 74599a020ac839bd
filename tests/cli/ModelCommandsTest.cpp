/*
 * Runs the dff and transfer commands in a scratch CliFolder and compares exit status, printed text
 * and written files with what the model library returns for the same archive entries. The expected
 * values come from entryBytes and direct library calls, so a command and the library must agree
 * byte for byte where files are compared. Files stay in the folder between the runs of one test,
 * and several later runs rely on an output left by an earlier one. Tables of refused calls sit
 * between two folder snapshots, which must be equal. Two tests need sample models from outside the
 * demo archives and skip without them.
 */
#include "tests/cli/CliTesting.h"

#include "animations/AnimationClip.h"
#include "models/ModelVariants.h"
#include "models/ObjExport.h"
#include "models/Pose.h"
#include "archive/Package.h"
#include "rig/Alignment.h"
#include "rig/VcTransfer.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Opens the archive anew on each call and finds the entry by name, so the result follows the file
// on disk at that moment and owes nothing to the command's own output.
QByteArray entryBytes(const QString& archivePath, const QString& name)
{
    const ImgArchive archive = readImgArchive(archivePath);
    return readEntryData(archive, entryIndex(archive, name));
}

// Splits the package and reads the first block whose name equals the clip exactly, case included.
// A name that is not there gives a default clip and no failure, so a caller has to check that the
// clip really changes something.
AnimationClip demoClip(const QString& archivePath, const QString& package, const QString& clip)
{
    for (const AssetBlock& block : splitPackage(entryBytes(archivePath, package)).blocks)
        if (block.name == clip)
            return readClip(block.data);
    return {};
}

TEST(CliDffInfo, JsonDescribesEveryVariant)
{
    CliFolder folder;
    CliRun run = folder.run({"dff", "info", "demo.img:demo_car.dff", "--json"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    QJsonObject document = QJsonDocument::fromJson(run.out.toUtf8()).object();
    const QList<Model> car = readModelVariants(entryBytes(folder.vc, "demo_car.dff"));
    const QJsonArray variants = document["variants"].toArray();
    // The sizes are asserted, not just expected, because the loop indexes both lists with the same
    // number.
    ASSERT_EQ(variants.size(), car.size());
    for (qsizetype v = 0; v < car.size(); ++v) {
        EXPECT_EQ(variants[v]["frames"].toArray().size(), car[v].frames.size());
        const QJsonArray meshes = variants[v]["geometries"].toArray();
        ASSERT_EQ(meshes.size(), car[v].geometries.size());
        for (qsizetype g = 0; g < meshes.size(); ++g) {
            EXPECT_EQ(meshes[g]["vertices"].toInt(), car[v].geometries[g].positions.size());
            EXPECT_EQ(meshes[g]["triangles"].toInt(), car[v].geometries[g].triangles.size());
            // The car covers the unskinned answer; the San Andreas ped further down covers the
            // skinned one.
            EXPECT_FALSE(meshes[g]["skinned"].toBool());
        }
    }

    run = folder.run({"dff", "info", "demo-sa.img:demo_sa_ped.dff", "--json"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    document = QJsonDocument::fromJson(run.out.toUtf8()).object();
    EXPECT_TRUE(document["sanAndreas"].toBool());
    const Model ped = readModel(entryBytes(folder.sa, "demo_sa_ped.dff"));
    // Bones are listed in the order of boneFrames, whose values are indices into frames. Bone b is
    // therefore looked up in two steps: b to a frame index, then that frame's name and boneId.
    const QJsonArray bones = document["variants"][0]["bones"].toArray();
    ASSERT_EQ(bones.size(), ped.boneFrames.size());
    for (qsizetype b = 0; b < bones.size(); ++b) {
        const Frame& frame = ped.frames[ped.boneFrames[b]];
        EXPECT_EQ(bones[b]["name"].toString(), frame.name);
        EXPECT_EQ(bones[b]["tag"].toInt(), frame.boneId);
    }
    EXPECT_TRUE(document["variants"][0]["geometries"][0]["skinned"].toBool());
}

TEST(CliDffInfo, MaterialsListUvSetsPrelitNormalsAndTextures)
{
    CliFolder folder;
    CliRun run = folder.run({"dff", "info", "demo.img:demo_vc_ped.dff", "--materials", "--json"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // The geometry is copied out of a temporary model, so it stays valid after the model is gone.
    const Geometry ped = readModel(entryBytes(folder.vc, "demo_vc_ped.dff")).geometries[0];
    const QJsonObject mesh = QJsonDocument::fromJson(run.out.toUtf8()).object()["variants"][0]["geometries"][0].toObject();
    EXPECT_EQ(mesh["uvSets"].toInt(), ped.uvSets.size());
    // The flags are compared with whether the arrays hold anything, so the test does not fix which
    // of them the demo ped carries.
    EXPECT_EQ(mesh["prelit"].toBool(), !ped.prelitColours.isEmpty());
    EXPECT_EQ(mesh["normals"].toBool(), !ped.normals.isEmpty());
    const QJsonArray materials = mesh["materials"].toArray();
    ASSERT_EQ(materials.size(), 1);
    EXPECT_EQ(materials[0]["texture"]["name"].toString(), "dxt1");
    const Rgba colour = ped.materials.materials[0].colour;
    // The colour is an array in the order red, green, blue, alpha.
    EXPECT_EQ(materials[0]["colour"].toArray(), (QJsonArray{colour.red, colour.green, colour.blue, colour.alpha}));

    run = folder.run({"dff", "info", "demo.img:demo_vc_ped.dff", "--materials"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("material 0: colour ")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(", texture dxt1")) << run.out.toStdString();
    // Without the option the description stays as it was.
    run = folder.run({"dff", "info", "demo.img:demo_vc_ped.dff", "--json"});
    EXPECT_FALSE(run.out.contains("materials"));
}

TEST(CliDffRewrite, WritesEveryVariantBackByteForByte)
{
    CliFolder folder;
    CliRun run = folder.run({"dff", "rewrite", "demo.img:demo_car.dff", "-o", "car.dff"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QByteArray car = entryBytes(folder.vc, "demo_car.dff");
    // Without a second variant the byte comparison would say nothing about how the later variants
    // are written back.
    EXPECT_GE(readModelVariants(car).size(), 2);
    EXPECT_EQ(fileBytes(folder.file("car.dff")), car);
    EXPECT_TRUE(run.out.contains("identical to the input")) << run.out.toStdString();

    // An existing output is kept unless --force; a file that does not read writes nothing.
    run = folder.run({"dff", "rewrite", "demo.img:demo_vc_ped.dff", "-o", "car.dff"});
    // The first run left car.dff behind. This run reads a different model, so an overwrite would
    // show in the bytes.
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(fileBytes(folder.file("car.dff")), car);
    run = folder.run({"dff", "rewrite", "demo.img:demo_vc_ped.dff", "-o", "car.dff", "--force"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(fileBytes(folder.file("car.dff")), entryBytes(folder.vc, "demo_vc_ped.dff"));
    QFile cut(folder.file("cut.dff"));
    // The car's first 100 bytes make a file that starts like a model and ends too soon. It is
    // closed before the run so that the buffered bytes reach the disk.
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(car.left(100));
    cut.close();
    run = folder.run({"dff", "rewrite", "cut.dff", "-o", "out.dff"});
    EXPECT_NE(run.status, 0);
    EXPECT_TRUE(run.err.contains("Invalid or truncated asset")) << run.err.toStdString();
    // No earlier run wrote out.dff, so its absence alone shows that the failed read left nothing.
    EXPECT_FALSE(QFile::exists(folder.file("out.dff")));
}

TEST(CliDffObj, WritesTheRestOrClipPoseOfTheChosenVariant)
{
    CliFolder folder;
    // Variants are counted from 1 on the command line: 2 here is index 1 in the list from
    // readModelVariants.
    CliRun run = folder.run({"dff", "obj", "demo.img:demo_car.dff", "--variant", "2", "-o", "lod.obj"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const Model lod = readModelVariants(entryBytes(folder.vc, "demo_car.dff"))[1];
    EXPECT_EQ(fileBytes(folder.file("lod.obj")), exportObj(lod, bindPose(lod)));

    // The clip is given as package, colon, clip name. The capitals are deliberate: demoClip finds
    // the same clip under its lower-case name, so the command has to match it whatever the case.
    run = folder.run({"dff", "obj", "demo.img:demo_vc_ped.dff", "--clip", "demo.img:demo_ped.ifp:WALK_CIVI", "--time",
                      "0.4", "-o", "walk.obj"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const Model ped = readModel(entryBytes(folder.vc, "demo_vc_ped.dff"));
    const QByteArray walking = exportObj(ped, evaluatePose(ped, demoClip(folder.vc, "demo_ped.ifp", "walk_civi"), 0.4f));
    EXPECT_EQ(fileBytes(folder.file("walk.obj")), walking);
    // If the clip were missing or left the ped at rest, the comparison above could pass without
    // showing that the clip was applied.
    EXPECT_NE(walking, exportObj(ped, bindPose(ped)));

    // Taken after the two good exports, so lod.obj is part of the state the refused calls must
    // leave alone.
    const auto before = snapshot(folder.path);
    // Status 1 stands for a well-formed call that its files cannot satisfy, such as variant 3 of 2
    // or an output that exists. Status 2 stands for a fault in the call itself, such as variant 0,
    // variant 1.5 or a time without a clip.
    const struct {
        QStringList call;
        int status;
        QString message;
    } cases[] = {
        {{"dff", "obj", "demo.img:demo_car.dff", "--variant", "3", "-o", "x.obj"}, 1,
         "demo.img:demo_car.dff: No variant 3: the file holds 2"},
        {{"dff", "obj", "demo.img:demo_vc_ped.dff", "--clip", "demo.img:demo_ped.ifp:run", "-o", "x.obj"}, 1,
         "demo.img:demo_ped.ifp: No clip named run"},
        {{"dff", "obj", "demo.img:readme.txt", "-o", "x.obj"}, 1, "demo.img:readme.txt: "},
        {{"dff", "obj", "demo.img:demo_car.dff", "-o", "lod.obj"}, 1, "lod.obj: Already exists"},
        {{"dff", "obj", "demo.img:demo_car.dff", "--time", "1", "-o", "x.obj"}, 2, "kelvane dff obj: --time needs --clip"},
        {{"dff", "obj", "demo.img:demo_car.dff", "--variant", "0", "-o", "x.obj"}, 2, "kelvane dff obj: option --variant"},
        {{"dff", "obj", "demo.img:demo_car.dff", "--variant", "1.5", "-o", "x.obj"}, 2, "kelvane dff obj: option --variant"},
        {{"dff", "obj", "demo.img:demo_car.dff", "--clip", "demo.img:demo_ped.ifp", "-o", "x.obj"}, 2,
         "kelvane dff obj: --clip needs PACKAGE.ifp:CLIP"},
    };
    for (const auto& c : cases) {
        run = folder.run(c.call);
        EXPECT_EQ(run.status, c.status) << c.call.join(' ').toStdString();
        // Only the start of the message is compared. For readme.txt that pins the file's name and
        // leaves the reader's own wording free.
        EXPECT_TRUE(run.err.startsWith(c.message)) << run.err.toStdString();
    }
    EXPECT_EQ(snapshot(folder.path), before);
}

TEST(CliTransfer, AlignsAsTheWindowDoesAndNeverReplacesAFile)
{
    CliFolder folder;
    // The -5 is an argument of its own, so the parser has to take it as the value of --legs and
    // not as another option.
    CliRun run = folder.run({"transfer", "demo-sa.img:demo_sa_ped.dff", "demo.img:demo_vc_ped.dff", "-o", "ped_vc.dff",
                             "--arms", "10", "--legs", "-5", "--match-height"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const Model source = readModel(entryBytes(folder.sa, "demo_sa_ped.dff"));
    const QByteArray referenceBytes = entryBytes(folder.vc, "demo_vc_ped.dff");
    const Model reference = readModel(referenceBytes);
    // The expected file comes from the same two steps made directly: align the source to the
    // reference with the run's 10 and -5 degrees, then transfer onto the reference's bytes.
    const QByteArray expected =
        transferToVc(source, referenceBytes, alignToReference(source, reference, 10, -5, true, true));
    EXPECT_EQ(fileBytes(folder.file("ped_vc.dff")), expected);
    const Model result = readModel(expected);
    EXPECT_EQ(result.boneFrames.size(), 24);
    // The mesh comes from the San Andreas source while the 24 bones above are the Vice City
    // skeleton's size.
    EXPECT_EQ(result.geometries[0].triangles.size(), source.geometries[0].triangles.size());

    const auto before = snapshot(folder.path);
    // The first row aims at the file just written. The second swaps source and reference, the
    // third gives a car without a skin, and 91 lies one past the allowed range. When the fault
    // lies in the pair, the message names both inputs, source first.
    const struct {
        QStringList call;
        int status;
        QString message;
    } cases[] = {
        {{"transfer", "demo-sa.img:demo_sa_ped.dff", "demo.img:demo_vc_ped.dff", "-o", "ped_vc.dff"}, 1,
         "ped_vc.dff: Choose a new filename for the VC character"},
        {{"transfer", "demo.img:demo_vc_ped.dff", "demo-sa.img:demo_sa_ped.dff", "-o", "new.dff"}, 1,
         "demo.img:demo_vc_ped.dff → demo-sa.img:demo_sa_ped.dff: Open a San Andreas RW 3.6 character first and "
         "choose a 24-bone VC PC reference."},
        {{"transfer", "demo.img:demo_car.dff", "demo.img:demo_vc_ped.dff", "-o", "new.dff"}, 1,
         "demo.img:demo_car.dff → demo.img:demo_vc_ped.dff: Choose two skinned humanoid models"},
        {{"transfer", "demo-sa.img:demo_sa_ped.dff", "demo.img:demo_vc_ped.dff", "-o", "new.dff", "--arms", "91"}, 2,
         "kelvane transfer: option --arms needs a number from -90 to 90"},
    };
    for (const auto& c : cases) {
        run = folder.run(c.call);
        EXPECT_EQ(run.status, c.status) << c.call.join(' ').toStdString();
        EXPECT_TRUE(run.err.startsWith(c.message)) << run.err.toStdString();
    }
    EXPECT_EQ(snapshot(folder.path), before);
}

// The games' own pair: the Vice City ped's bind matrices do not match its skeleton, which the
// transfer says before any work; rebuilt from the skeleton on request, it transfers.
TEST(CliTransfer, RebuildsTheReferenceBindMatricesOnRequest)
{
    const QString sa = QStringLiteral(KLVN_SAMPLES_DIR "/rwparser_wuzimu.dff");
    const QString vc = QStringLiteral(KLVN_SAMPLES_DIR "/ics_player3.dff");
    // The samples are optional, so their absence skips the test. The skip returns at once, before
    // any folder is made.
    if (!QFileInfo::exists(sa) || !QFileInfo::exists(vc))
        GTEST_SKIP() << "samples folder absent: " << KLVN_SAMPLES_DIR;
    CliFolder folder;
    CliRun run = folder.run({"transfer", sa, vc, "-o", "wuzimu_vc.dff"});
    EXPECT_EQ(run.status, 1);
    // Both named bones lie over the limit of 0.005, one by far and one narrowly, and the refusal
    // gives the distance for each.
    EXPECT_TRUE(run.err.contains(": VC bind matrices do not match the skeleton: Root off by 1.41, R Finger by "
                                 "0.0145 (limit 0.005)"))
        << run.err.toStdString();
    // The refused run must leave no file, which also lets the next run use the same name without
    // --force.
    EXPECT_FALSE(QFileInfo::exists(folder.file("wuzimu_vc.dff")));

    run = folder.run({"transfer", sa, vc, "-o", "wuzimu_vc.dff", "--rebuild-reference-bind"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("Saved 24-bone DFF • Bind matrices rebuilt from the reference's skeleton • "))
        << run.out.toStdString();
    const Model result = readModel(fileBytes(folder.file("wuzimu_vc.dff")));
    ASSERT_EQ(result.geometries.size(), 1);
    EXPECT_EQ(result.geometries[0].inverseBindMatrices.size(), 24);
    // Checked on the file read back from disk, so the rebuilt matrices must agree with the
    // skeleton as it was written and not only in memory.
    EXPECT_TRUE(bindMismatches(result).isEmpty());
}

} // namespace

namespace {

TEST(CliDffRender, DrawsTheModelTransparentAroundItWithTheDictionaryBesideIt)
{
    const QString samples = QStringLiteral(KLVN_SAMPLES_DIR);
    if (!QFileInfo::exists(samples + "/ics_player3.dff"))
        GTEST_SKIP() << "real samples absent: " << samples.toStdString();
    CliFolder folder;
    // The model is copied into the run's folder because the dictionary is looked for beside it.
    QFile::copy(samples + "/ics_player3.dff", (folder.path + "/ics_player3.dff"));
    // Found whatever the case of its name.
    QFile::copy(samples + "/ics_player3.txd", (folder.path + "/ICS_Player3.TXD"));
    // An empty line marks a call that must be refused; otherwise it is the whole of the printed
    // output.
    struct Case {
        QStringList options;
        QString line;
    };
    const Case cases[] = {
        {{"--size", "64"}, "p.png: 64 x 64, 1 of 1 textures from ICS_Player3.TXD"},
        {{"--size", "64", "--no-textures"}, "p.png: 64 x 64, untextured"},
        {{"--size", "64", "--txd", "ics_player3.dff"}, ""},
    };
    // Filled by the two rows that succeed and compared after the loop.
    QImage textured, flat;
    for (const Case& c : cases) {
        // Every row writes the same name. A picture left from the row before would make the
        // refused row look as if it had written one.
        QFile::remove((folder.path + "/p.png"));
        const CliRun run = folder.run(QStringList{"dff", "render", "ics_player3.dff", "-o", "p.png"} + c.options);
        if (c.line.isEmpty()) {
            // A model is no dictionary: refused, nothing written.
            EXPECT_EQ(run.status, 1);
            EXPECT_FALSE(QFileInfo::exists((folder.path + "/p.png")));
            continue;
        }
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_EQ(run.out.trimmed(), c.line);
        const QImage picture((folder.path + "/p.png"));
        ASSERT_EQ(picture.size(), QSize(64, 64));
        // The corner lies outside the figure and must stay fully transparent, while a point a
        // little above the middle must be covered.
        EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(picture.pixel(32, 20)), 255) << "the chest";
        (c.options.contains("--no-textures") ? flat : textured) = picture;
    }
    // Equal pictures would mean that the dictionary was reported but not drawn.
    EXPECT_NE(textured, flat);
    // A time without a clip is a fault in the call, so the status is 2, as it is for the obj
    // command.
    const CliRun usage = folder.run({"dff", "render", "ics_player3.dff", "-o", "q.png", "--time", "1"});
    EXPECT_EQ(usage.status, 2);
}

} // namespace
