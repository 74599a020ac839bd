/*
 * Runs ProgressDialog through work that ends too soon to show it, work that outlasts ShowAfterMs
 * and then enters a step that cannot stop, and work the user cancels. Each test names a step with
 * begin, giving its total, unit and whether it may be cancelled, reports work with advance, then
 * reads the outcome from widget() and cancelRequested(). The helpers inspect the dialog's child
 * widgets, so the checks cover what the user would see.
 */
#include "app/ProgressDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QPushButton* cancelButton(const QProgressDialog& dialog)
{
    // A button counts as visible only while its dialog is, so null can also mean that the dialog
    // is hidden.
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->isVisible() && button->text() == "Cancel")
            return button;
    return nullptr;
}

QString labelText(const QProgressDialog& dialog)
{
    return dialog.findChild<QLabel*>()->text();
}

TEST(ProgressDialog, WorkThatEndsSoonNeverShowsIt)
{
    QWidget window;
    window.show();
    ProgressDialog progress(&window, "Saving a.img");
    progress.begin("Writing entries", 100, ProgressUnit::Items, true);
    for (int i = 0; i < 100; ++i) {
        progress.advance(1);
        EXPECT_FALSE(progress.cancelRequested());
    }
    EXPECT_FALSE(progress.widget().isVisible());
}

TEST(ProgressDialog, LongWorkShowsTheStepOverTheBlockedWindowWithCancelWhileItCanStop)
{
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ProgressDialog progress(&window, "Saving a.img");
    const std::int64_t MiB = 1 << 20;
    progress.begin("Writing entries", 4 * MiB, ProgressUnit::Bytes, true);
    progress.advance(MiB);
    EXPECT_FALSE(progress.widget().isVisible());
    // Half a second of work later, across a change of step, it is up.
    QTest::qSleep(ProgressDialog::ShowAfterMs / 2);
    progress.begin("Verifying", 4 * MiB, ProgressUnit::Bytes, true);
    // The two sleeps add up to about 50 ms more than ShowAfterMs, while the second alone falls
    // short of it. The dialog can only be up if begin did not restart the wait.
    QTest::qSleep(ProgressDialog::ShowAfterMs / 2 + 50);
    // The count starts again with each step: the 1 MiB of the first is not carried over, or the
    // label would read 2.5 MiB.
    progress.advance(3 * MiB / 2);
    const QProgressDialog& dialog = progress.widget();
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog.parentWidget(), &window);
    EXPECT_EQ(dialog.windowTitle(), "Saving a.img");
    EXPECT_EQ(labelText(dialog), "Verifying\n1.5 MiB of 4.0 MiB");
    // 1.5 of 4 MiB is 0.375, scaled to a range of 1000.
    EXPECT_EQ(dialog.value(), 375); // of 1000

    // The swap cannot stop: no Cancel, and Escape does nothing.
    progress.begin("Replacing the archive", 0, ProgressUnit::Items, false);
    // With a total of 0 the label has no second line with a count.
    EXPECT_EQ(labelText(dialog), "Replacing the archive");
    EXPECT_EQ(cancelButton(dialog), nullptr);
    QTest::keyClick(const_cast<QProgressDialog*>(&dialog), Qt::Key_Escape);
    EXPECT_FALSE(progress.cancelRequested());
    EXPECT_TRUE(dialog.isVisible());
}

TEST(ProgressDialog, CancelOrEscapeAsksTheWorkToStop)
{
    for (bool escape : {false, true}) {
        QWidget window;
        window.show();
        ProgressDialog progress(&window, "Extract selected files");
        progress.begin("Extracting entries", 10, ProgressUnit::Items, true);
        // qSleep handles no events, so it is the advance after it that brings the dialog up.
        QTest::qSleep(ProgressDialog::ShowAfterMs + 50);
        progress.advance(1);
        const QProgressDialog& dialog = progress.widget();
        ASSERT_TRUE(dialog.isVisible());
        EXPECT_EQ(labelText(dialog), "Extracting entries\n1 of 10");
        EXPECT_FALSE(progress.cancelRequested());
        QPushButton* cancel = cancelButton(dialog);
        ASSERT_NE(cancel, nullptr);
        if (escape)
            QTest::keyClick(const_cast<QProgressDialog*>(&dialog), Qt::Key_Escape);
        else
            QTest::mouseClick(cancel, Qt::LeftButton);
        EXPECT_TRUE(progress.cancelRequested()) << escape;
        EXPECT_FALSE(dialog.isVisible()) << escape;
    }
}

} // namespace
