/*
 * Presses the "glTF…" button of a demo window and checks what an export leaves behind: the files,
 * the questions asked and the status line. Dialog answers are queued on the scripted dialogs
 * before each press, since the dialogs use them up while the export runs. Each export goes to a
 * temporary folder, and the small readers below turn that folder or its documents into values that
 * can be compared whole.
 */
#include "ModelPageTesting.h"

#include "support/GltfReader.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QStatusBar>

namespace {

// A file that does not open is recorded as a failure but does not stop the test; the reader then
// gets empty bytes.
GltfDocument writtenGlb(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return readGlb(file.readAll());
}

// Every file of a folder with its bytes.
QMap<QString, QByteArray> folderFiles(const QTemporaryDir& folder)
{
    // The map sorts by name, so keys() can be compared with an alphabetical list. Subfolders are
    // left out; hidden files count.
    QMap<QString, QByteArray> files;
    for (const QString& name : QDir(folder.path()).entryList(QDir::Files | QDir::Hidden))
        files.insert(name, readFixtureFile(folder.filePath(name)));
    return files;
}

QStringList animationNames(const GltfDocument& document)
{
    // Keeps the document's order. A document without "animations" gives an empty list, which is
    // how the tests recognise an export without clips.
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
    // The name was typed without a suffix, and the result is expected under ped.glb.
    pressModelButton(w, "glTF…");
    GltfDocument document = writtenGlb(out.filePath("ped.glb"));
    EXPECT_EQ(document.json["skins"][0]["joints"].toArray().size(), w.modelPage().session().model().boneFrames.size());
    EXPECT_TRUE(animationNames(document).isEmpty());

    // On the clip page every clip of the shown package goes along.
    selectEntry(w, "demo_ped.ifp");
    demo.dialogs->answer("save", out.filePath("walking.gltf"));
    pressModelButton(w, "glTF…");
    // A .gltf keeps its binary data in a .bin of the same base name, so both files are needed to
    // read it back.
    QFile text(out.filePath("walking.gltf")), buffer(out.filePath("walking.bin"));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly) && buffer.open(QIODevice::ReadOnly));
    document = readGltf(text.readAll(), buffer.readAll());
    QStringList clips;
    for (const AssetBlock& block : w.openDocument().package.blocks)
        clips.append(block.name);
    // Compares names, count and order with the open package in one go.
    EXPECT_EQ(animationNames(document), clips);
    EXPECT_TRUE(w.statusBar()->currentMessage().startsWith("Exported walking.gltf: 3 animations"));
    EXPECT_TRUE(demo.dialogs->warnings().isEmpty());

    // A barrel has no bones: the clips are left out and the status line says so.
    demo.dialogs->answer("choice", 0);
    // Choice 0 leads to the list of the archive's own DFF entries, where the barrel is picked by
    // its row.
    demo.dialogs->answer("choose", dffRow(demo.vc, "demo_barrel.dff"));
    pressModelButton(w, "Choose DFF…");
    demo.dialogs->answer("save", out.filePath("barrel.glb"));
    pressModelButton(w, "glTF…");
    EXPECT_TRUE(animationNames(writtenGlb(out.filePath("barrel.glb"))).isEmpty());
    EXPECT_TRUE(w.statusBar()->currentMessage().contains("skipped: it matches no bone"));
}

// The car as .gltf writes car.bin and its two textures' images beside it. Every file the
// export would replace is asked about once: the one typed by the dialog, the others by one
// question of the window, and a Cancel there writes nothing at all.
TEST(GltfButton, FilesBesideTheChosenOneAreAskedAboutOnce)
{
    struct Case {
        const char* name;
        QString typed;
        QStringList existing; // files already in the folder
        QStringList asked;    // after the save dialog: "overwrite NAME" or "question: title / text"
    };
    // Alphabetical, to match the sorted keys of folderFiles.
    const QStringList written = {"car.bin", "car.gltf", "demo_car_body.png", "demo_car_wheel.png"};
    const Case cases[] = {
        {"a lone .bin", "car.gltf", {"car.bin"}, {"question: Replace files? / Replace car.bin?"}},
        {"a lone image", "car.gltf", {"demo_car_wheel.png"}, {"question: Replace files? / Replace demo_car_wheel.png?"}},
        {"a whole earlier export", "car.gltf", written,
         {"overwrite car.gltf", "question: Replace files? / Also replace car.bin and 2 texture images?"}},
        {"the .gltf alone", "car.gltf", {"car.gltf"}, {"overwrite car.gltf"}},
        {"another suffix onto a .glb", "car.bak", {"car.bak.glb"}, {"question: Replace file? / Replace {folder}/car.bak.glb?"}},
        {"another suffix onto nothing", "car.bak", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DemoWindow t("demo.img", "demo_car.dff");
        MainWindow& w = t.w;
        QTemporaryDir out;
        for (const QString& name : c.existing)
            putFile(out, name, "old");
        // Taken after the old files are in place, so a cancelled export can be compared byte for
        // byte.
        const QMap<QString, QByteArray> before = folderFiles(out);
        // The temporary folder's path is known only now, so {folder} is filled in here.
        QStringList expected;
        for (const QString& a : c.asked)
            expected.append(QString(a).replace("{folder}", out.path()));
        // True when the window itself asks something. "the .gltf alone" expects only the save
        // dialog's overwrite, so it has no question to cancel and skips the first round.
        const bool ours = !expected.isEmpty() && expected.last().startsWith("question: ");
        // Puts the recorded dialogs into the form of Case::asked. The save dialog itself is
        // dropped, and an overwrite keeps only its file name, while a question keeps its full
        // text.
        const auto messages = [&] {
            QStringList found;
            for (const ScriptedDialogs::Asked& a : t.dialogs->asked)
                if (a.kind != "save")
                    found.append(a.kind == "overwrite" ? "overwrite " + QFileInfo(a.text).fileName()
                                                       : a.kind + ": " + a.title + " / " + a.text);
            return found;
        };

        // The Cancel round must come first: the Yes round replaces the old files that it checks.
        if (ours) {
            t.dialogs->answer("save", out.filePath(c.typed));
            t.dialogs->answer("question", QMessageBox::Cancel);
            pressModelButton(w, "glTF…");
            EXPECT_EQ(messages(), expected);
            EXPECT_EQ(t.dialogs->asked.last().buttons, QMessageBox::Yes | QMessageBox::Cancel);
            EXPECT_EQ(t.dialogs->asked.last().defaultButton, QMessageBox::Cancel);
            EXPECT_EQ(folderFiles(out), before);
            EXPECT_EQ(w.statusBar()->currentMessage(), "Export cancelled");
            // Without this the second round's messages would still include the first round's.
            t.dialogs->asked.clear();
        }
        t.dialogs->answer("save", out.filePath(c.typed));
        if (ours)
            t.dialogs->answer("question", QMessageBox::Yes);
        pressModelButton(w, "glTF…");
        EXPECT_EQ(messages(), expected);
        EXPECT_TRUE(t.dialogs->allAnswered());
        EXPECT_TRUE(t.dialogs->warnings().isEmpty());
        // "car.bak" does not end in .gltf, so it becomes the single file car.bak.glb; "car.gltf"
        // gives the set of four.
        const QStringList files = c.typed.endsWith(".gltf") ? written : QStringList{"car.bak.glb"};
        // An exact match, so a stray temporary file would fail it too.
        EXPECT_EQ(folderFiles(out).keys(), files);
        for (const QString& name : files)
            EXPECT_NE(readFixtureFile(out.filePath(name)), "old") << name.toStdString();
    }
}

// A file of the set that cannot be written stops the export before any file is replaced.
TEST(GltfButton, AFileThatCannotBeWrittenLeavesTheOthersUntouched)
{
    DemoWindow t("demo.img", "demo_car.dff");
    MainWindow& w = t.w;
    QTemporaryDir out;
    putFile(out, "car.gltf", "old");
    // A folder holding the name car.bin cannot be opened for writing as a file, which makes that
    // one member of the set fail.
    ASSERT_TRUE(QDir(out.path()).mkdir("car.bin"));
    t.dialogs->answer("save", out.filePath("car.gltf"));
    t.dialogs->answer("question", QMessageBox::Yes);
    pressModelButton(w, "glTF…");
    ASSERT_EQ(t.dialogs->warnings().size(), 1);
    EXPECT_TRUE(t.dialogs->warnings().front().startsWith("Cannot save " + QDir::toNativeSeparators(out.filePath("car.bin")) + "\n"))
        << t.dialogs->warnings().front().toStdString();
    // The car.bin folder does not show up here, as only files are listed; the images must be
    // absent and car.gltf must keep its old bytes.
    EXPECT_EQ(folderFiles(out), (QMap<QString, QByteArray>{{"car.gltf", "old"}}));
}

} // namespace
