#include "ModelPageTesting.h"

#include <QCheckBox>
#include <QLabel>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// The model chosen for a clip is textured as a shown entry is: from the same-name dictionary
// of its archive, or from NAME.txd beside its file.
TEST(ChooseDff, TheChosenModelFindsItsDictionary)
{
    DemoWindow demo("demo.img", "demo_ped.ifp");
    MainWindow& w = demo.w;
    const ModelBar& bar = w.modelPage().bar();

    demo.dialogs->answer("choice", 0); // This IMG
    demo.dialogs->answer("choose", dffRow(demo.vc, "demo_car.dff"));
    pressModelButton(w, "Choose DFF…");
    EXPECT_TRUE(bar.modelLabel->text().endsWith("   •   2 of 2 textures from demo_car.txd"))
        << bar.modelLabel->text().toStdString();
    EXPECT_TRUE(bar.texturesCheck->isChecked());

    // A file with its dictionary beside it, the suffix in another case.
    QTemporaryDir folder;
    writeFile(folder.filePath("Car.dff"), entryBytes(demo.vc, "demo_car.dff"));
    writeFile(folder.filePath("car.TXD"), entryBytes(demo.vc, "demo_car.txd"));
    demo.dialogs->answer("choice", 1); // DFF or IMG…
    demo.dialogs->answer("open", folder.filePath("Car.dff"));
    pressModelButton(w, "Choose DFF…");
    EXPECT_EQ(bar.modelLabel->text(), "Car.dff   •   7 meshes   •   0 skin bones   •   2 of 2 textures from car.TXD");
    EXPECT_TRUE(bar.texturesCheck->isChecked());

    // Without one, untextured.
    QFile::remove(folder.filePath("car.TXD"));
    demo.dialogs->answer("choice", 1);
    demo.dialogs->answer("open", folder.filePath("Car.dff"));
    pressModelButton(w, "Choose DFF…");
    EXPECT_EQ(bar.modelLabel->text(), "Car.dff   •   7 meshes   •   0 skin bones");
    EXPECT_FALSE(bar.texturesCheck->isEnabled());
    EXPECT_TRUE(demo.dialogs->warnings().isEmpty());
}

} // namespace
