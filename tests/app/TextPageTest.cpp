/*
 * Opens text entries through a whole MainWindow and checks the text view, the footer and the page
 * on show. The tests fetch the view with shownText, which also expects the preview stack to be on
 * the text page, so wrong text and a wrong page are reported together. One test also calls the
 * decoder entryText directly on awkward bytes, then opens similar bytes in a window to show that
 * both agree.
 */
#include "ModelPageTesting.h"

#include "app/TextPage.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTest>

namespace {

const QString TextFooter = "Read-only text    •    Use Extract to save a copy";

// Uses EXPECT because a gtest ASSERT returns without a value and so cannot stand in a function
// that returns one.
QPlainTextEdit* shownText(MainWindow& w)
{
    EXPECT_EQ(w.previewArea().previewStack->currentWidget(), w.previewArea().textView);
    return w.previewArea().textView;
}

TEST(TextPage, TextEntriesOfEveryTextSuffixShowTheirTextReadOnly)
{
    DemoWindow demo("demo.img", "vice.ide");
    MainWindow& w = demo.w;
    QPlainTextEdit* text = shownText(w);
    // The archive pads the entry to whole sectors; the padding is no text.
    EXPECT_EQ(text->toPlainText(), "objs\n1000, demo_object, demo_txd, 100, 0\nend\n");
    EXPECT_EQ(w.previewArea().footerLabel->text(), TextFooter);
    EXPECT_TRUE(w.modelPage().bar().modelBar->isHidden());
    EXPECT_TRUE(w.playerBar().playerBar->isHidden());

    // Typing changes nothing.
    EXPECT_TRUE(text->isReadOnly());
    text->setFocus();
    QTest::keyClicks(text, "typed");
    QTest::keyClick(text, Qt::Key_Delete);
    EXPECT_EQ(text->toPlainText(), "objs\n1000, demo_object, demo_txd, 100, 0\nend\n");
    EXPECT_FALSE(w.isWindowModified());

    // Another entry takes the text along.
    selectEntry(w, "demo_vc_ped.dff");
    EXPECT_TRUE(w.previewArea().textView->toPlainText().isEmpty());

    // The text of each file holds its own name, so text left over from the file before cannot
    // pass. b.IDE shows that the case of the suffix does not matter.
    for (const QString name : {"a.txt", "b.IDE", "c.ipl", "d.dat", "e.cfg"}) {
        w.open(putFile(demo.t.dir, name, "# " + name.toLatin1() + "\n"));
        EXPECT_EQ(shownText(w)->toPlainText(), "# " + name + "\n") << name.toStdString();
    }
    // Other suffixes stay raw entries.
    w.open(putFile(demo.t.dir, "f.bin", "text"));
    EXPECT_EQ(w.previewArea().previewStack->currentWidget(), w.previewArea().previewLabel);
    EXPECT_EQ(w.previewArea().previewLabel->text(), "Raw entry\n\nUse Extract to save a copy");
    EXPECT_TRUE(demo.dialogs->asked.isEmpty());
}

TEST(TextPage, BytesThatAreNoTextShowAsReplacementCharacters)
{
    // Bytes with NULs inside need an explicit length, since the plain string constructor stops at
    // the first NUL. Literals such as "\x01" "c" are split because the hex escape would otherwise
    // take the c as another digit.
    const struct {
        const char* what;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"Latin-1 letters and tabs", "caf\xE9\tna\xEFve\xA0!", QString::fromUtf8("café\tnaïve\u00A0!")},
        {"Windows and old Mac line ends", "one\r\ntwo\rthree\n", "one\ntwo\nthree\n"},
        {"a carriage return at the very end", "last\r", "last\n"},
        {"control characters", QByteArray("a\0b\x01" "c\x1B" "d\x7F" "e\x85" "f", 11),
         QString::fromUtf8("a\uFFFDb\uFFFDc\uFFFDd\uFFFDe\uFFFDf")},
        {"NULs inside stay visible, the padding after the end goes", QByteArray("x\0y\0\0\0", 6),
         QString::fromUtf8("x\uFFFDy")},
        {"only padding", QByteArray(5, '\0'), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(entryText(c.bytes), c.text) << c.what;

    // As the window shows it.
    TestWindow t;
    // The bytes 03, 04, 00 and 14 become four replacement characters and CR LF becomes one line
    // end. The NUL stays visible because more bytes follow it.
    t.window.open(t.file("junk.dat", QByteArray("PK\x03\x04\0\x14\r\n", 8)));
    EXPECT_EQ(shownText(t.window)->toPlainText(), QString::fromUtf8("PK\uFFFD\uFFFD\uFFFD\uFFFD\n"));
}

TEST(TextPage, ALargeEntryShowsItsStartAndSaysSo)
{
    // A line per 16 bytes, and an entry well past the cap, in an archive and standalone.
    QByteArray big;
    // Each line holds its own number, so text taken from the wrong offset would differ.
    while (big.size() < 3 * TextShownBytes)
        big += QByteArray::number(big.size() / 16).rightJustified(15, '0') + '\n';
    const QString shownStart = QString::fromLatin1(big.left(TextShownBytes));
    const QString said = "\n\n[Only the first 1.0 MiB of 3.0 MiB are shown. Extract saves the whole entry.]";
    TestWindow t;
    MainWindow& w = t.window;
    w.open(putDirArchive(t.dir, "big", {{"big.ipl", big}, {"small.ipl", big.left(TextShownBytes)}}));
    EXPECT_EQ(shownText(w)->toPlainText(), shownStart + said);
    // An entry of exactly TextShownBytes is the edge: a cap test that is off by one would add the
    // note here.
    w.archivePane().archiveList->setCurrentRow(1);
    EXPECT_EQ(shownText(w)->toPlainText(), shownStart) << "exactly the cap: all of it, nothing said";

    w.open(t.file("big.txt", big));
    EXPECT_EQ(shownText(w)->toPlainText(), shownStart + said);
    EXPECT_TRUE(t.dialogs->asked.isEmpty());
}

} // namespace
