/*
 * Runs the real command-line program to export models as glTF and checks the result from several
 * sides: against the program's own OBJ export, Khronos' validator, the JSON summary and Blender's
 * importer. Tests work in a CliFolder, a fresh temporary folder with the demo archives, and read
 * the exit status, the output and the files left there. The remaining tests cover how a dictionary
 * is found by name and that a refused or failed export leaves the folder as it was. Checks that
 * need node, Blender or the shared samples are skipped where these are absent.
 */
#include "tests/cli/CliTesting.h"
#include "tests/support/GltfReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

const QString SamplesDir = QStringLiteral(KLVN_SAMPLES_DIR);

QString sample(const char* name)
{
    return SamplesDir + QLatin1Char('/') + QLatin1String(name);
}

// The "v" lines of an OBJ.
QList<QVector3D> objPositions(const QByteArray& text)
{
    // The blank in "v " keeps out "vt" and "vn" lines. Splitting "v 1 2 3" gives "v" at index 0,
    // so the coordinates are parts 1 to 3. File order is kept, because callers compare vertices by
    // index.
    QList<QVector3D> positions;
    for (const QByteArray& line : text.split('\n'))
        if (line.startsWith("v ")) {
            const QList<QByteArray> parts = line.split(' ');
            positions.append(QVector3D(parts[1].toFloat(), parts[2].toFloat(), parts[3].toFloat()));
        }
    return positions;
}

// The clip goes unchanged to --clips for the glTF and to --clip for the OBJ. needsSamples marks a
// model from the shared sample folder, which may be absent; any other missing model is a failure.
struct PosedCase {
    QString model;
    QString clip; // PACKAGE:CLIP
    bool needsSamples;
};

// The skin as glTF defines it (joint world matrices times inverse bind matrices, weights as
// written) at 0.5 s against our own posing of the same clip, turned from Z-up to Y-up.
TEST(CliDffGltf, SkinPosedFromTheAccessorsMatchesTheObjOfTheSameClip)
{
    CliFolder folder;
    const QList<PosedCase> cases = {
        {"demo.img:demo_vc_ped.dff", "demo.img:demo_ped.ifp:wave_hello", false},
        {"demo.img:demo_sa_ped.dff", "demo.img:demo_ped.ifp:idle_stance", false},
        {"demo-sa.img:demo_sa_ped.dff", "demo-sa.img:demo_sa_ped.ifp:run_player", false},
        {sample("ics_player3.dff"), "demo.img:demo_ped.ifp:wave_hello", true},
        {sample("rwparser_wuzimu.dff"), "demo.img:demo_ped.ifp:idle_stance", true},
    };
    for (const PosedCase& test : cases) {
        SCOPED_TRACE(test.model.toStdString());
        // Goes on to the next case instead of using GTEST_SKIP, which would leave the whole test
        // and lose the cases still to come.
        if (test.needsSamples && !QFileInfo::exists(test.model)) {
            std::cout << "[  SKIPPED ] " << test.model.toStdString() << ": shared samples absent\n";
            continue;
        }
        // The cases share one folder and the same output names, so from the second case on the
        // export would be refused without --force.
        CliRun run = folder.run({"dff", "gltf", test.model, "--clips", test.clip, "-o", "posed.glb", "--force"});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        run = folder.run({"dff", "obj", test.model, "--clip", test.clip, "--time", "0.5", "-o", "posed.obj", "--force"});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();

        const GltfDocument document = readGlb(fileBytes(folder.file("posed.glb")));
        // With a single animation in the file, index 0 below is surely the clip that was asked
        // for.
        ASSERT_EQ(document.json["animations"].toArray().size(), 1);
        const QList<QVector3D> gltf = posedGltfPositions(document, 0, 0.5f);
        const QList<QVector3D> obj = objPositions(fileBytes(folder.file("posed.obj")));
        // The loop below reads both lists with one index, so a difference in length has to end the
        // test here.
        ASSERT_EQ(gltf.size(), obj.size());
        float worst = 0;
        for (qsizetype v = 0; v < obj.size(); ++v) {
            // Turns the OBJ's Z-up position into glTF's Y-up: (x, y, z) becomes (x, z, -y), so (1,
            // 2, 3) becomes (1, 3, -2).
            const QVector3D yUp(obj[v].x(), obj[v].z(), -obj[v].y());
            worst = std::max(worst, (gltf[v] - yUp).length());
        }
        // This is the largest distance over the vertices, not an average, so a single vertex with
        // wrong weights or a wrong joint is enough to fail.
        EXPECT_LT(worst, 1e-4f);
        // And the clip really moves the model there.
        const QList<QVector3D> rest = posedGltfPositions(document, -1, 0.0f);
        // Without this check the test would also pass if both exports ignored the clip and gave
        // the rest pose. It fails for a model without vertices too, as moved then stays 0.
        float moved = 0;
        for (qsizetype v = 0; v < rest.size(); ++v)
            moved = std::max(moved, (rest[v] - gltf[v]).length());
        EXPECT_GT(moved, 0.01f);
    }
}

// Gives the reason why the validator cannot run, or an empty string when both node and the
// validator's folder are found. The caller shows the reason as its skip message.
QString validatorProblem()
{
    if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty())
        return QStringLiteral("node is not installed");
    if (!QFileInfo::exists(QStringLiteral(KLVN_GLTF_VALIDATOR_DIR)))
        return QStringLiteral("gltf-validator is not installed (bash scripts/gltf-validator.sh BUILD_DIR)");
    return QString();
}

// Every demo model and every shared sample, bare, with clips and as .gltf + .bin, is valid
// glTF without a single warning by Khronos' validator.
TEST(CliDffGltf, KhronosValidatorFindsNoErrorOrWarning)
{
    const QString problem = validatorProblem();
    if (!problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();
    CliFolder folder;
    struct Export {
        QString model;
        QStringList options;
    };
    // The demo archives give four models with four exports each, and the variant of the car makes
    // 17. The shared samples add two models with three exports each, 23 in all.
    QList<Export> exports;
    for (const char* model : {"demo_vc_ped.dff", "demo_sa_ped.dff", "demo_car.dff", "demo_barrel.dff"}) {
        exports.append({QStringLiteral("demo.img:") + model, {}});
        exports.append({QStringLiteral("demo.img:") + model, {"--txd", "demo.img:textures.txd"}});
        exports.append({QStringLiteral("demo.img:") + model, {"--clips", "demo.img:demo_ped.ifp"}});
        exports.append({QStringLiteral("demo-sa.img:") + model, {"--txd", "demo-sa.img:textures.txd", "--clips",
                                                                "demo-sa.img:demo_sa_ped.ifp", "--clips",
                                                                "demo.img:demo_ped.ifp:wave_hello"}});
    }
    exports.append({"demo.img:demo_car.dff", {"--variant", "2", "--txd", "demo.img:textures.txd"}});
    if (QFileInfo::exists(sample("ics_player3.dff")))
        for (const char* model : {"ics_player3.dff", "rwparser_wuzimu.dff"}) {
            // ics_player3.txd beside its model is found by name; wuzimu has none.
            exports.append({sample(model), {}});
            exports.append({sample(model), {"--clips", "demo.img:demo_ped.ifp", "--clips", sample("cr_cuts.img_nafta.ifp")}});
            exports.append({sample(model), {"--txd", sample("revcgf_generic.txd")}});
        }
    else
        std::cout << "[  SKIPPED ] shared sample models: folder absent\n";

    QStringList written;
    for (qsizetype i = 0; i < exports.size(); ++i) {
        // Every other one as .gltf with its .bin and PNGs beside it, each in a folder of its own.
        QDir(folder.path).mkdir(QString::number(i));
        // The format goes by the place in the list. With four exports per demo model, the bare
        // ones at 0, 4, 8 and 12 become .glb and those with --txd at 1, 5, 9 and 13 become .gltf.
        // An export inserted earlier in the list therefore changes the format of those after it.
        const QString out = QStringLiteral("%1/export.%2").arg(i).arg(i % 2 ? "gltf" : "glb");
        const CliRun run = folder.run(QStringList{"dff", "gltf", exports[i].model, "-o", out} + exports[i].options);
        ASSERT_EQ(run.status, 0) << exports[i].model.toStdString() << ": " << run.err.toStdString();
        // The full path is kept because the validator is not started in the test's folder.
        written.append(folder.file(out));
    }
    QProcess validator;
    // With the channels merged, what node prints to stderr, such as a script error, lands in the
    // report that the failure messages show.
    validator.setProcessChannelMode(QProcess::MergedChannels);
    validator.start(QStringLiteral("node"), QStringList{KLVN_GLTF_VALIDATE_SCRIPT, KLVN_GLTF_VALIDATOR_DIR} + written);
    ASSERT_TRUE(validator.waitForFinished(300000));
    const QString report = QString::fromUtf8(validator.readAll());
    EXPECT_EQ(validator.exitCode(), 0) << report.toStdString();
    // Counting the phrase also notices a file that the report leaves out, which the exit code
    // alone need not show. The leading ": " keeps a line with "10 errors" from counting as one
    // with "0 errors".
    EXPECT_EQ(report.count(QStringLiteral(": 0 errors, 0 warnings")), written.size()) << report.toStdString();
}

TEST(CliDffGltf, JsonListsNodesMeshesJointsAnimationsAndSkippedClips)
{
    CliFolder folder;
    // The car has no bones: every clip is skipped with a note, and that is no failure.
    CliRun run = folder.run({"dff", "gltf", "demo.img:demo_car.dff", "--clips", "demo.img:demo_ped.ifp", "-o", "car.glb", "--json"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // If stdout held anything besides the JSON, parsing would fail and give an empty object. Its
    // missing arrays would read as empty, so it is the comparison of the notes below that proves a
    // summary was really there.
    QJsonObject summary = QJsonDocument::fromJson(run.out.toUtf8()).object();
    EXPECT_TRUE(summary["animations"].toArray().isEmpty());
    // Notes on other subjects may stand in the same array, so those about clips are picked out
    // first. One is expected for each clip of the package, in order.
    const QStringList notes = summary["notes"].toVariant().toStringList().filter(QRegularExpression("^Clip "));
    EXPECT_EQ(notes, (QStringList{"Clip walk_civi skipped: it matches no bone", "Clip idle_stance skipped: it matches no bone",
                                  "Clip wave_hello skipped: it matches no bone"}));
    EXPECT_TRUE(summary["joints"].toArray().isEmpty());

    // IDLE_STANCE shows that clips are found in any case, while the summary gives the name as the
    // package spells it. The animations follow the order of the --clips options: idle_stance comes
    // first here, although walk_civi precedes it in the package.
    run = folder.run({"dff", "gltf", "demo.img:demo_vc_ped.dff", "--clips", "demo.img:demo_ped.ifp:IDLE_STANCE", "--clips",
                      "demo.img:demo_ped.ifp:walk_civi", "-o", "ped.gltf", "--json"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    summary = QJsonDocument::fromJson(run.out.toUtf8()).object();
    const QJsonArray animations = summary["animations"].toArray();
    ASSERT_EQ(animations.size(), 2);
    EXPECT_EQ(animations[0]["name"].toString(), QStringLiteral("idle_stance"));
    EXPECT_EQ(animations[1]["name"].toString(), QStringLiteral("walk_civi"));
    // The two files are ped.gltf and ped.bin; an exported texture would add an image file to the
    // list.
    EXPECT_EQ(summary["files"].toArray().size(), 2);
    EXPECT_TRUE(QFileInfo::exists(folder.file("ped.bin")));

    const GltfDocument document = readGltf(fileBytes(folder.file("ped.gltf")), fileBytes(folder.file("ped.bin")));
    const QJsonArray nodes = document.json["nodes"].toArray();
    EXPECT_EQ(summary["nodes"].toArray().size(), nodes.size());
    // The expected counts come from the written document, not from fixed numbers, so the summary
    // is held to what is really in the file.
    EXPECT_EQ(summary["joints"].toArray().size(), document.json["skins"][0]["joints"].toArray().size());
    const QJsonArray meshes = summary["meshes"].toArray();
    ASSERT_EQ(meshes.size(), 1);
    EXPECT_TRUE(meshes[0]["skinned"].toBool());
    // The clip's duration is the last input time of its samplers.
    double last = 0;
    // Samplers may end at different times, so the latest end counts. Each input is the index of an
    // accessor with key times, which glTF requires to increase, so its last value is the end of
    // that sampler. Index 1 is walk_civi both here and in the summary.
    for (const QJsonValue& sampler : document.json["animations"][1]["samplers"].toArray())
        last = std::max(last, accessorValues(document, sampler["input"].toInt()).last());
    EXPECT_DOUBLE_EQ(last, animations[1]["duration"].toDouble());
}

// Without --txd the dictionary named like the model is used: beside a file in any case, or in
// the same archive.
TEST(CliDffGltf, TheModelsOwnDictionaryIsFoundByName)
{
    CliFolder folder;
    const ImgArchive archive = readImgArchive(folder.vc);
    // The two names differ in the case of their stem as well as in the suffix, so a lookup by
    // exact name would miss the dictionary on a case-sensitive file system.
    writeFile(folder.file("Barrel.DFF"), readEntryData(archive, entryIndex(archive, "demo_barrel.dff")));
    writeFile(folder.file("BARREL.txd"), readEntryData(archive, entryIndex(archive, "textures.txd")));
    CliRun run = folder.run({"dff", "gltf", "Barrel.DFF", "-o", "barrel.glb", "--json"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    QJsonObject summary = QJsonDocument::fromJson(run.out.toUtf8()).object();
    EXPECT_FALSE(summary["textures"].toArray().isEmpty());
    EXPECT_TRUE(summary["notes"].toArray().isEmpty()) << run.out.toStdString();

    // The archive holds no demo_barrel.txd: colours alone, and the summary says why.
    run = folder.run({"dff", "gltf", "demo.img:demo_barrel.dff", "-o", "plain.glb", "--json"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    summary = QJsonDocument::fromJson(run.out.toUtf8()).object();
    EXPECT_TRUE(summary["textures"].toArray().isEmpty());
    ASSERT_FALSE(summary["notes"].toArray().isEmpty());
    // Compares the end of the note alone, so the test does not depend on how its beginning names
    // the dictionary.
    EXPECT_TRUE(summary["notes"][0].toString().endsWith("has no dictionary to come from: its materials keep their colour alone"));
}

TEST(CliDffGltf, AnyFailureWritesNothing)
{
    CliFolder folder;
    writeFile(folder.file("broken.ifp"), QByteArray("ANPK") + QByteArray(8, '\x7f'));
    writeFile(folder.file("taken.bin"), "keep");
    // Taken after both helper files are written, or they would count as changes. The snapshot
    // covers names and bytes, hidden files included, so a leftover temporary file or a touched
    // archive shows up as well.
    const QMap<QString, QByteArray> before = snapshot(folder.path);
    // In order: a damaged clip package, a clip name that the package lacks, a text entry given as
    // the model, and a clip package given as the dictionary. In the last call the inputs are good
    // and a file in the way is the reason to fail.
    const QList<QStringList> calls = {
        {"dff", "gltf", "demo.img:demo_vc_ped.dff", "--clips", "broken.ifp", "-o", "out.glb"},
        {"dff", "gltf", "demo.img:demo_vc_ped.dff", "--clips", "demo.img:demo_ped.ifp:run_fast", "-o", "out.glb"},
        {"dff", "gltf", "demo.img:readme.txt", "-o", "out.glb"},
        {"dff", "gltf", "demo.img:demo_vc_ped.dff", "--txd", "demo.img:demo_ped.ifp", "-o", "out.glb"},
        // taken.bin would be the buffer of taken.gltf.
        {"dff", "gltf", "demo.img:demo_vc_ped.dff", "-o", "taken.gltf"},
    };
    for (const QStringList& call : calls) {
        const CliRun run = folder.run(call);
        // Status 1 is the program's own refusal. runCli reports -1 for a crash or a timeout, which
        // must not pass as a proper failure.
        EXPECT_EQ(run.status, 1) << call.join(' ').toStdString();
        EXPECT_FALSE(run.err.isEmpty());
        EXPECT_EQ(snapshot(folder.path), before) << call.join(' ').toStdString();
    }
    EXPECT_TRUE(folder.run({"dff", "gltf", "demo.img:demo_vc_ped.dff", "--clips", "demo.img:demo_ped.ifp:run_fast", "-o",
                            "out.glb"}).err.contains("No clip named run_fast"));
}

// The .bin and images beside a .gltf follow the rule of the file named by -o: an existing
// one is refused, naming it, and nothing is written; --force replaces every one.
TEST(CliDffGltf, FilesBesideTheOutputAreRefusedOrForcedAsTheOutputIs)
{
    // These are the files that one export of the car leaves. Each takes a turn as the one in the
    // way, in a new folder, because the forced export at the end of a round leaves the whole set
    // behind.
    const QStringList written = {"car.bin", "car.gltf", "demo_car_body.png", "demo_car_wheel.png"};
    for (const QString& existing : written) {
        SCOPED_TRACE(existing.toStdString());
        CliFolder folder;
        writeFile(folder.file(existing), "old");
        const QMap<QString, QByteArray> before = snapshot(folder.path);
        const QStringList call = {"dff", "gltf", "demo.img:demo_car.dff", "-o", "car.gltf"};
        CliRun run = folder.run(call);
        EXPECT_EQ(run.status, 1);
        // The message has to name the file that is in the way, not the one given with -o. With
        // demo_car_wheel.png present, car.gltf itself is free, yet the export is refused and
        // leaves no car.bin behind.
        EXPECT_TRUE(run.err.contains(existing + ": Already exists (--force replaces it)")) << run.err.toStdString();
        EXPECT_EQ(snapshot(folder.path), before);

        run = folder.run(call + QStringList{"--force"});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        for (const QString& name : written)
            EXPECT_NE(fileBytes(folder.file(name)), "old") << name.toStdString();
    }
}

} // namespace

namespace {

// Blender's own glTF importer, run headless when Blender is installed, sees the same model:
// vertex and joint counts, every clip with its length, and the posed mesh at 0.5 s.
TEST(CliDffGltf, BlenderImportsTheSameModelAndPose)
{
    if (QStandardPaths::findExecutable(QStringLiteral("blender")).isEmpty())
        GTEST_SKIP() << "blender is not installed";
    CliFolder folder;
    QStringList models = {"demo.img:demo_vc_ped.dff", "demo-sa.img:demo_sa_ped.dff"};
    if (QFileInfo::exists(sample("rwparser_wuzimu.dff")))
        models.append(sample("rwparser_wuzimu.dff"));
    for (const QString& model : models) {
        SCOPED_TRACE(model.toStdString());
        // A package without a clip name asks for its whole set of clips. The models share the
        // output names ped.glb and ped.obj, hence --force.
        CliRun run = folder.run({"dff", "gltf", model, "--clips", "demo.img:demo_ped.ifp", "-o", "ped.glb", "--json", "--force"});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        const QJsonObject summary = QJsonDocument::fromJson(run.out.toUtf8()).object();
        // The OBJ holds one posed clip, while the .glb carries the set. The clip name and the time
        // here must match those handed to the Blender script below, or the two poses are not
        // comparable.
        run = folder.run({"dff", "obj", model, "--clip", "demo.img:demo_ped.ifp:wave_hello", "--time", "0.5", "-o", "ped.obj", "--force"});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();

        QProcess blender;
        // --factory-startup keeps the user's own settings and add-ons from changing the import.
        // Blender leaves the arguments after "--" to the script.
        blender.start(QStringLiteral("blender"), {"-b", "--factory-startup", "--python", KLVN_SOURCE_DIR "/tests/support/blender-import.py",
                                                  "--", folder.file("ped.glb"), "wave_hello", "0.5"});
        ASSERT_TRUE(blender.waitForFinished(300000));
        const QString output = QString::fromUtf8(blender.readAllStandardOutput());
        // Blender writes lines of its own to stdout, so the script's result is found by its
        // marker. When the script fails there is no marker, and the message then shows both output
        // channels.
        const qsizetype at = output.indexOf(QStringLiteral("KLVN-BLENDER "));
        ASSERT_GE(at, 0) << output.toStdString() << blender.readAllStandardError().toStdString();
        // 13 is the length of the marker with its trailing blank. The section call keeps the text
        // up to the next line end, so what Blender prints afterwards does not reach the JSON
        // parser.
        const QJsonObject imported =
            QJsonDocument::fromJson(output.mid(at + 13).section(QLatin1Char('\n'), 0, 0).toUtf8()).object();

        // Comparing with an array of one element also checks that there is exactly one entry, so a
        // mesh split in two fails even if the counts add up.
        EXPECT_EQ(imported["vertices"].toArray(), QJsonArray{summary["meshes"][0]["vertices"].toInt()});
        EXPECT_EQ(imported["joints"].toArray(), QJsonArray{summary["joints"].toArray().size()});
        const QJsonArray clips = imported["animations"].toArray();
        const QJsonArray written = summary["animations"].toArray();
        ASSERT_EQ(clips.size(), written.size());
        // Blender names each action after the animation and the armature, and sorts them.
        for (const QJsonValue& clip : written) {
            // Searched by name because the orders differ: the package has walk_civi, idle_stance,
            // wave_hello, while sorted names put idle_stance first. The underscore keeps a name
            // from matching a longer one that merely starts with the same letters.
            const QString name = clip["name"].toString() + QLatin1Char('_');
            const auto found = std::find_if(clips.begin(), clips.end(),
                                            [&](const QJsonValue& c) { return c["name"].toString().startsWith(name); });
            // The iterator is dereferenced on the next line, so a clip that was not found must end
            // the test here.
            ASSERT_NE(found, clips.end()) << name.toStdString();
            EXPECT_NEAR(found->toObject()["length"].toDouble(), clip["duration"].toDouble(), 1e-3);
        }
        // Blender turns glTF's Y-up back to Z-up, so its world is the game's.
        const QList<QVector3D> obj = objPositions(fileBytes(folder.file("ped.obj")));
        const QJsonArray posed = imported["posed"].toArray();
        ASSERT_EQ(posed.size(), obj.size());
        float worst = 0;
        for (qsizetype v = 0; v < obj.size(); ++v) {
            const QJsonArray p = posed[v].toArray();
            // Vertices are paired by index, so the imported mesh must keep the order of the OBJ as
            // well as the positions. The axes are not swapped here, unlike in the comparison with
            // the raw glTF positions.
            worst = std::max(worst, (QVector3D(float(p[0].toDouble()), float(p[1].toDouble()), float(p[2].toDouble())) - obj[v]).length());
        }
        EXPECT_LT(worst, 1e-4f);
    }
}

} // namespace
