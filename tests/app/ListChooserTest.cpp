/*
 * Checks the list dialog from three sides: its widgets driven directly, its modal use through
 * QtDialogs, and the chooseFromList and chooseArchiveEntry helpers run on scripted answers. A row
 * number is what travels between the layers: the dialog keeps it as the list's current row,
 * chooseRow returns it or -1, and chooseArchiveEntry turns it into an entry's name and bytes. The
 * modal tests must schedule their action before calling chooseRow, because that call returns only
 * once the dialog has closed.
 */
#include "app/ListChooser.h"

#include "support/gui/ScriptedDialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Used as filters, "CAR" matches only row 1 and "pedes" only row 2, while "ped" would match rows 0
// and 2.
const QStringList Names = {"ped.dff", "car.dff", "Pedestrian.dff"};

// Double-clicks the row's item where it is drawn.
void doubleClickRow(QListWidget* list, int row)
{
    const QRect rect = list->visualItemRect(list->item(row));
    // The view takes a double click only on the item the preceding press went to.
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

TEST(ListChooser, OpensOnTheFirstNameUnderItsTitle)
{
    ListChooser chooser(nullptr, Names, "Choose a DFF");
    chooser.show();
    EXPECT_EQ(chooser.windowTitle(), "Choose a DFF");
    EXPECT_EQ(chooser.size(), QSize(400, 500));
    EXPECT_EQ(chooser.filter->placeholderText(), "Search by name");
    EXPECT_EQ(chooser.chooseButton->text(), "Choose");
    ASSERT_EQ(chooser.list->count(), 3);
    EXPECT_EQ(chooser.list->item(2)->text(), "Pedestrian.dff");
    EXPECT_EQ(chooser.list->currentRow(), 0);

    chooser.chooseButton->click();
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    EXPECT_FALSE(chooser.isVisible());
    EXPECT_EQ(chooser.list->currentRow(), 0);
}

TEST(ListChooser, ChoosesOnlyAVisibleCurrentItem)
{
    ListChooser chooser(nullptr, Names, "Choose a DFF");
    chooser.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chooser));

    // A search that matches nothing leaves nothing to choose.
    QTest::keyClicks(chooser.filter, "zzz");
    EXPECT_EQ(chooser.list->currentItem(), nullptr);
    chooser.chooseButton->click();
    EXPECT_TRUE(chooser.isVisible());
    // Rejected is also the result a fresh QDialog has, so it is the visibility check above that
    // shows the click did nothing.
    EXPECT_EQ(chooser.result(), QDialog::Rejected);

    // Filtering ignores case; the first visible match becomes current.
    chooser.filter->clear();
    QTest::keyClicks(chooser.filter, "CAR");
    EXPECT_TRUE(chooser.list->item(0)->isHidden());
    EXPECT_FALSE(chooser.list->item(1)->isHidden());
    EXPECT_TRUE(chooser.list->item(2)->isHidden());
    EXPECT_EQ(chooser.list->currentRow(), 1);

    // A current item the filter hides does not count.
    chooser.list->setCurrentRow(2);
    // Calls choose() directly, with row 2 made current in code although the CAR filter still hides
    // it.
    chooser.choose();
    EXPECT_TRUE(chooser.isVisible());

    // A double click on the visible item chooses it.
    doubleClickRow(chooser.list, 1);
    EXPECT_FALSE(chooser.isVisible());
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    EXPECT_EQ(chooser.list->currentRow(), 1);
}

TEST(ListChooser, EnterTakesTheOnlyMatchAndCancelCloses)
{
    QtDialogs dialogs;
    // A zero timer fires once an event loop runs, here the dialog's own, so the lambda finds the
    // chooser as the active modal widget.
    QTimer::singleShot(0, [] {
        auto* chooser = dynamic_cast<ListChooser*>(QApplication::activeModalWidget());
        ASSERT_NE(chooser, nullptr);
        chooser->filter->setFocus();
        QTest::keyClicks(chooser->filter, "pedes"); // hides row 0, the first current one
        QTest::keyClick(chooser->filter, Qt::Key_Return);
    });
    // Row 2 counts in the full list of names, not among the visible matches, where Pedestrian.dff
    // would be row 0.
    EXPECT_EQ(dialogs.chooseRow(nullptr, Names, "Choose a DFF"), 2);

    QTimer::singleShot(0, [] {
        auto* chooser = dynamic_cast<ListChooser*>(QApplication::activeModalWidget());
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->cancelButton->text(), "Cancel");
        chooser->cancelButton->click();
    });
    EXPECT_EQ(dialogs.chooseRow(nullptr, Names, "Choose a DFF"), -1);
}

TEST(ListChooser, QtDialogsReturnsTheChosenRowOrMinusOne)
{
    QtDialogs dialogs;
    const auto answerWith = [](const std::function<void(ListChooser*)>& act) {
        // act is captured by copy, as the function passed to answerWith is a temporary that is
        // gone when the timer fires.
        QTimer::singleShot(0, [act] {
            auto* chooser = dynamic_cast<ListChooser*>(QApplication::activeModalWidget());
            ASSERT_NE(chooser, nullptr);
            act(chooser);
        });
    };
    answerWith([](ListChooser* c) {
        c->list->setCurrentRow(2);
        c->chooseButton->click();
    });
    EXPECT_EQ(dialogs.chooseRow(nullptr, Names, "Choose a DFF"), 2);

    answerWith([](ListChooser* c) {
        // Row 1 is current when the dialog is rejected, so -1 must come from the rejection and not
        // from a missing selection.
        c->list->setCurrentRow(1);
        c->reject();
    });
    EXPECT_EQ(dialogs.chooseRow(nullptr, Names, "Choose a DFF"), -1);
}

TEST(ChooseFromList, RefusesAnEmptyListWithoutAsking)
{
    ScriptedDialogs dialogs;
    try {
        chooseFromList(dialogs, nullptr, {}, "Choose a TXD");
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "No matching entries");
    }
    EXPECT_TRUE(dialogs.asked.isEmpty());
}

TEST(ChooseArchiveEntry, OffersEntriesOfTheSuffixAndReadsTheChosenOne)
{
    ImgArchive archive;
    archive.archivePath = "/nowhere/test.img";
    // Only a.dff and C.DFF end in .dff when case is ignored; dff lacks the dot and d.dffx goes on
    // after it.
    for (const auto& [name, data] : QList<std::pair<QString, QByteArray>>{
             {"a.dff", "first"}, {"b.txd", "texture"}, {"C.DFF", "second"}, {"dff", "no suffix"}, {"d.dffx", "x"}}) {
        ImgEntry entry;
        entry.name = name;
        entry.data = data;
        archive.entries.append(entry);
    }

    ScriptedDialogs dialogs;
    // The answer is a row of the offered list, not an archive index: row 1 of a.dff, C.DFF is
    // entry 2 of the archive.
    dialogs.answer("choose", 1);
    const ChosenEntry chosen = chooseArchiveEntry(dialogs, nullptr, archive, "dff");
    EXPECT_EQ(chosen.bytes, "second");
    EXPECT_EQ(chosen.name, "C.DFF");
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].kind, "choose");
    EXPECT_EQ(dialogs.asked[0].title, "Choose a DFF");
    EXPECT_EQ(dialogs.asked[0].extra, QStringList({"a.dff", "C.DFF"}));

    // A cancelled choice gives empty bytes and no exception, unlike a suffix without matches,
    // which throws below.
    dialogs.answer("choose", -1);
    EXPECT_TRUE(chooseArchiveEntry(dialogs, nullptr, archive, "txd").bytes.isEmpty());
    EXPECT_EQ(dialogs.asked.back().extra, QStringList({"b.txd"}));

    try {
        chooseArchiveEntry(dialogs, nullptr, archive, "ifp");
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "No matching entries");
    }
    EXPECT_TRUE(dialogs.allAnswered());
}

} // namespace
