#include "app/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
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

} // namespace
