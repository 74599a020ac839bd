#include "app/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs act on the message box once it is up, from inside its event loop.
void whenBoxShows(const std::function<void(QMessageBox*)>& act)
{
    QTimer::singleShot(0, [act] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        act(box);
    });
}

TEST(QtDialogsChoice, ShowsBothTextsAndReturnsThePressedButton)
{
    QtDialogs dialogs;
    const QStringList buttons = {"Cancel", "Save as…"};
    whenBoxShows([](QMessageBox* box) {
        EXPECT_EQ(box->windowTitle(), "Save failed");
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        EXPECT_EQ(box->text(), "Cannot save x");
        EXPECT_EQ(box->informativeText(), "Your edits are still in memory.");
        ASSERT_NE(box->button(QMessageBox::Cancel), nullptr); // the box's own Cancel
        QAbstractButton* saveAs = nullptr;
        for (QAbstractButton* b : box->buttons())
            if (b->text() == "Save as…")
                saveAs = b;
        ASSERT_NE(saveAs, nullptr);
        EXPECT_EQ(box->buttonRole(saveAs), QMessageBox::ActionRole);
        saveAs->click();
    });
    EXPECT_EQ(dialogs.choice(nullptr, QMessageBox::Warning, "Save failed", "Cannot save x", buttons,
                             "Your edits are still in memory."),
              1);

    // Escape closes the box with its Cancel button.
    whenBoxShows([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
    EXPECT_EQ(dialogs.choice(nullptr, QMessageBox::Warning, "Save failed", "Cannot save x", buttons), 0);
}

// A name typed without extension gets the filter's one from the dialog itself, so the
// dialog's overwrite question covers the file that is really written.
TEST(QtDialogsSave, TypedNameGetsTheFilterExtensionBeforeTheOverwriteQuestion)
{
    QTemporaryDir dir;
    QFile existing(dir.filePath("copy.img"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    QtDialogs dialogs;
    struct Case {
        QString typed;
        QString filter;
        bool asks; // the dialog asks before replacing an existing file
        QString result;
        QString select = {}; // the filter the user picks before typing
        ExistingFile existing = ExistingFile::DialogAsks;
    };
    const Case cases[] = {
        {"copy", "IMG (*.img)", true, dir.filePath("copy.img")},
        // Where the caller speaks about existing files itself, the dialog keeps quiet.
        {"copy", "IMG (*.img)", false, dir.filePath("copy.img"), {}, ExistingFile::CallerDecides},
        {"fresh", "IMG (*.img)", false, dir.filePath("fresh.img")},
        {"fresh.IMG", "IMG (*.img)", false, dir.filePath("fresh.IMG")},
        // Any other suffix is kept: the dialog neither adds the filter's nor asks about that name.
        {"copy.bak", "IMG (*.img)", false, dir.filePath("copy.bak")},
        {"notes", " (*.)", false, dir.filePath("notes")},
        {"plain", "", false, dir.filePath("plain")},
        {"tex", "PNG (*.png);;Native dictionary (*.txd)", false, dir.filePath("tex.png")},
        {"tex", "PNG (*.png);;Native dictionary (*.txd)", false, dir.filePath("tex.txd"), "Native dictionary (*.txd)"},
    };
    bool asked = false; // outlives each case's late overwrite-answering timer
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        asked = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), "Save a copy");
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(name->text(), "suggested.img"); // the suggested file is preselected
            if (!c.select.isEmpty()) {
                auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
                ASSERT_NE(types, nullptr);
                types->setCurrentIndex(types->findText(c.select));
                // What picking it with the mouse emits.
                emit types->activated(types->currentIndex());
                emit types->textActivated(c.select);
            }
            name->setText(c.typed);
            // Answer Yes to the overwrite question, if one comes.
            QTimer::singleShot(50, [&asked] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    asked = true;
                    box->button(QMessageBox::Yes)->click();
                }
            });
            QTest::keyClick(name, Qt::Key_Return);
        });
        EXPECT_EQ(dialogs.saveFileName(nullptr, "Save a copy", dir.filePath("suggested.img"), c.filter, nullptr, c.existing)
                      .toStdString(),
                  c.result.toStdString());
        EXPECT_EQ(asked, c.asks);
    }
}

} // namespace
