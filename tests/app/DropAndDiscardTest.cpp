/*
 * Plays scripted drags, button presses and dialog answers against a real MainWindow and checks the
 * document, the archive on disk and the questions asked. Answers are queued before the action that
 * raises the dialog, and the record of questions is cleared after the setup, so index 0 is the
 * first question of the step under test. The table-driven tests build a fresh archive and window
 * for each case, while the tests on several files reuse one window and rely on each refused step
 * leaving it unchanged.
 */
#include "app/MainWindow.h"

#include "ArchivePaneTesting.h"
#include "archive/ImgArchive.h"
#include "archive/MoveFile.h"

#include <QAction>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QStatusBar>
#include <QUrl>

#include <cerrno>

namespace {

// Two entries put the first added one at index 2, which the drop test relies on. The payloads are
// plain text, since these tests compare names and bytes and never look at a decoded texture.
const QList<FixtureEntry> TwoEntries = {{"tex.txd", "texture"}, {"readme.txt", "hello"}};

// Drags paths onto the window and drops them there, as a file manager does, then lets the
// window act on them. False when the window refuses the drag.
bool dropOn(MainWindow& w, const QStringList& paths)
{
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    // Both events keep a bare pointer to this object, so it has to outlive them; as a local of the
    // whole function it does.
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &enter);
    // A widget that ignores the drag enter gets no drop from Qt, so the helper stops here and
    // sends none either. Callers wrap the call in ASSERT_TRUE, because the checks after it mean
    // nothing when no drop took place.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &drop);
    EXPECT_TRUE(drop.isAccepted());
    QCoreApplication::processEvents(); // the window answers once the drop is over
    return true;
}

// The messages and questions the user saw, as "kind: title / text".
QStringList messages(const ScriptedDialogs& dialogs)
{
    // Leaves out the pickers for saving and opening, which carry no message. A "folder" picker is
    // not among the excluded kinds and would be listed.
    QStringList out;
    for (const ScriptedDialogs::Asked& a : dialogs.asked)
        if (a.kind != "save" && a.kind != "open" && a.kind != "openMany")
            out.append(a.kind + ": " + a.title + " / " + a.text);
    return out;
}

// The discard question's answers, for both actions that throw the document away: opening
// another file and closing the window. The archive has one entry added in memory.
TEST(DiscardQuestion, SaveDiscardAndCancelAsAnswered)
{
    struct Case {
        const char* name;
        QList<std::pair<QString, QVariant>> answers; // after the question's own answer
        QMessageBox::StandardButton pressed;
        bool renamesFail;   // onto the archive's own file only
        bool goesOn;        // the other file opens / the window closes
        QString savedAs;    // where the edits end up on disk; empty: nowhere
    };
    // In the failing rows, choice 0 cancels the error box and choice 1 goes on to Save as, where
    // an empty path stands for a cancelled picker. Traced for the last of them: Save is pressed,
    // the move onto gta3.img fails, choice 1 opens the picker, rescued.img receives the edits, and
    // the pending open or close goes on while gta3.img keeps its old bytes.
    const Case cases[] = {
        {"Save", {}, QMessageBox::Save, false, true, "gta3.img"},
        {"Save fails, its box cancelled", {{"choice", 0}}, QMessageBox::Save, true, false, {}},
        {"Save fails, Save as cancelled", {{"choice", 1}, {"save", QString()}}, QMessageBox::Save, true, false, {}},
        {"Save fails, Save as elsewhere", {{"choice", 1}, {"save", "rescued.img"}}, QMessageBox::Save, true, true,
         "rescued.img"},
        {"Discard", {}, QMessageBox::Discard, false, true, {}},
        {"Cancel", {}, QMessageBox::Cancel, false, false, {}},
    };
    // Six cases for each of the two actions give twelve runs. Each needs its own window, since a
    // successful close or open ends the state that the next case starts from.
    for (const bool closing : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (closing ? ", closing" : ", opening"));
            OpenArchive o;
            MainWindow& w = o.w;
            o.open(TwoEntries);
            // Taken before the edit, so that a discarded, cancelled or failed save can be compared
            // byte for byte at the end.
            const QByteArray imgBefore = readFixtureFile(o.path);
            const QString other = putFile(o.dir, "other.img", ver2Archive({{"only.dff", "x"}}));
            // The added entry is what makes the document modified; with no edit in memory there
            // would be nothing to ask about.
            o.dialogs->answer("openMany", QStringList{o.file("in", "new.bin", "added")});
            pressButton(w.archivePane().archivePane, "Add");
            // Drops the Add picker from the record, so that asked[0] below is the discard
            // question.
            o.dialogs->asked.clear();

            o.dialogs->answer("question", c.pressed);
            // A file name is turned into a path in the scratch folder. An empty one must stay
            // empty, because joined to the folder it would name the folder itself and no longer
            // mean a cancelled picker.
            for (const auto& [kind, value] : c.answers)
                o.dialogs->answer(kind, kind == "save" && !value.toString().isEmpty() ? o.dir.filePath(value.toString()) : value);
            // The new archive cannot take the place of the open one; putting the old one back works.
            if (c.renamesFail)
                setMoveFileFault([own = o.path](const QString& source, const QString& destination) {
                    // A nonzero result is the error the move reports, and 0 lets it run. The
                    // exception for sources ending in original.img lets the old archive be put
                    // back, and a save to rescued.img passes because its destination differs.
                    return destination == own && !source.endsWith("original.img") ? EACCES : 0;
                });
            bool wentOn = false;
            if (closing) {
                // close() returns false when the window ignores the close event, which is how a
                // cancelled question shows up here. For opening, the document path is compared
                // instead.
                wentOn = w.close();
            } else {
                w.open(other);
                wentOn = w.openDocument().documentPath == other;
            }
            // The fault outlives this loop's objects, so it is lifted before the first ASSERT. An
            // early return with it still set would carry the fault into whatever test runs next.
            setMoveFileFault(nullptr);

            ASSERT_FALSE(o.dialogs->asked.isEmpty());
            const ScriptedDialogs::Asked question = o.dialogs->asked[0];
            EXPECT_EQ(question.title, "Unsaved changes");
            EXPECT_EQ(question.text, "Discard the changes in memory?");
            EXPECT_EQ(question.buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
            EXPECT_EQ(question.defaultButton, QMessageBox::Cancel);
            // value(1) yields an empty record when there was no second box, so the check fails
            // with a readable mismatch where asked[1] would index past the end.
            if (c.renamesFail)
                EXPECT_EQ(o.dialogs->asked.value(1).title, "Save failed");
            // Catches an answer that nobody asked for, for example a Save as picker that never
            // opened.
            EXPECT_TRUE(o.dialogs->allAnswered());
            EXPECT_EQ(wentOn, c.goesOn);
            // The window is hidden in one combination alone: closing was requested and allowed.
            // After opening another file it stays visible.
            EXPECT_EQ(w.isVisible(), !(closing && c.goesOn));

            // The rescued.img case takes the else branch too: saving elsewhere must leave the
            // original archive byte for byte as it was.
            if (c.savedAs == "gta3.img")
                EXPECT_EQ(entryNames(readImgArchive(o.path)), QStringList({"tex.txd", "readme.txt", "new.bin"}));
            else
                EXPECT_EQ(readFixtureFile(o.path), imgBefore);
            if (c.savedAs == "rescued.img")
                EXPECT_EQ(entryNames(readImgArchive(o.dir.filePath("rescued.img"))), QStringList({"tex.txd", "readme.txt", "new.bin"}));
            if (!c.goesOn) {
                // Everything as it was before the question.
                EXPECT_EQ(w.openDocument().documentPath, o.path);
                // new.bin is still listed, so a failed or cancelled save has not cost the user the
                // edit, and the undo text below shows that its history step survived as well.
                EXPECT_EQ(entryNames(w.openDocument().archive), QStringList({"tex.txd", "readme.txt", "new.bin"}));
                EXPECT_TRUE(w.isWindowModified());
                EXPECT_EQ(w.windowTitle(), "gta3.img [*] — KLVN");
                EXPECT_EQ(w.headerBar().undoAction->text(), "Undo Add entry");
            }
        }
    }
}

// The choice value is the index of the button in Add, Open, Cancel. A refused Add must leave the
// document as it was, and Open goes through the discard question when there are edits in memory.
TEST(DropOnArchive, OneFileIsAddedOrOpenedAsAnswered)
{
    struct Case {
        const char* name;
        QString file;
        QList<std::pair<QString, QVariant>> answers;
        bool edited; // modified before the drop
        QStringList entries;  // the document's afterwards; empty when the dropped file opened
        QStringList warnings;
    };
    const QStringList before = {"tex.txd", "readme.txt"};
    // TEX.TXD collides with tex.txd because entry names are compared without regard to case. The
    // long name has 24 letters plus ".bin", 28 characters against a limit of 23. In the last row
    // Open is chosen but the discard question is cancelled, so the archive stays open with
    // edited.bin in it.
    const Case cases[] = {
        {"Add", "new.bin", {{"choice", 0}}, false, {"tex.txd", "readme.txt", "new.bin"}, {}},
        {"Open", "new.bin", {{"choice", 1}}, false, {}, {}},
        {"Cancel", "new.bin", {{"choice", 2}}, false, before, {}},
        {"Add a name taken in another case", "TEX.TXD", {{"choice", 0}}, false, before,
         {"Already present: TEX.TXD. Use Replace."}},
        {"Add a name too long", "abcdefghijklmnopqrstuvwx.bin", {{"choice", 0}}, false, before,
         {"abcdefghijklmnopqrstuvwx.bin: Use 1 to 23 ASCII characters without path separators."}},
        {"Open with unsaved edits, kept", "new.bin", {{"choice", 1}, {"question", QMessageBox::Cancel}}, true,
         {"tex.txd", "readme.txt", "edited.bin"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenArchive o;
        MainWindow& w = o.w;
        o.open(TwoEntries);
        // This edit goes through the Add button, so the later drop meets a document with unsaved
        // changes.
        if (c.edited) {
            o.dialogs->answer("openMany", QStringList{o.file("in", "edited.bin", "e")});
            pressButton(w.archivePane().archivePane, "Add");
        }
        o.dialogs->asked.clear();
        const QString dropped = o.file("dropped", c.file, "dropped bytes");
        for (const auto& [kind, value] : c.answers)
            o.dialogs->answer(kind, value);
        ASSERT_TRUE(dropOn(w, {dropped}));

        const ScriptedDialogs::Asked question = o.dialogs->asked.value(0);
        EXPECT_EQ(question.kind, "choice");
        EXPECT_EQ(question.title, "Dropped file");
        EXPECT_EQ(question.text, "Add " + c.file + " to gta3.img, or open it instead?");
        EXPECT_EQ(question.extra, QStringList({"Add", "Open", "Cancel"}));
        EXPECT_TRUE(o.dialogs->allAnswered());
        EXPECT_EQ(o.dialogs->warnings(), c.warnings);
        // An empty list marks the case where the dropped file replaced the archive: it becomes a
        // standalone document, so its archive path is empty.
        if (c.entries.isEmpty()) {
            EXPECT_EQ(w.openDocument().documentPath, dropped);
            EXPECT_TRUE(w.openDocument().archive.archivePath.isEmpty());
            EXPECT_FALSE(w.isWindowModified());
            continue;
        }
        EXPECT_EQ(w.openDocument().documentPath, o.path);
        EXPECT_EQ(entryNames(w.openDocument().archive), c.entries);
        EXPECT_EQ(rowTexts(w.archivePane().archiveList), c.entries);
        // contains() is case-sensitive, so the refused TEX.TXD does not count as added although
        // tex.txd is in the list.
        const bool added = c.entries.contains(c.file);
        EXPECT_EQ(w.isWindowModified(), added || c.edited);
        if (added) {
            EXPECT_EQ(w.openDocument().archive.entries.back().data, "dropped bytes");
            EXPECT_EQ(w.openDocument().currentIndex, 2);
            EXPECT_EQ(w.statusBar()->currentMessage(), "Added " + c.file);
            EXPECT_EQ(w.headerBar().undoAction->text(), "Undo Add entry");
        }
    }
}

// With several files there is no Open button, so Cancel is index 1 here and not 2. The names are
// checked as a group, and the whole group becomes one step in the history.
TEST(DropOnArchive, SeveralFilesAreAddedTogetherAsOneEdit)
{
    OpenArchive o;
    MainWindow& w = o.w;
    o.open(TwoEntries);
    const QStringList dropped = {o.file("dropped", "a.bin", "A"), o.file("dropped", "b.dff", "B"),
                                 o.file("dropped", "c.ifp", "C")};

    // Cancel adds nothing.
    o.dialogs->answer("choice", 1);
    ASSERT_TRUE(dropOn(w, dropped));
    ASSERT_EQ(o.dialogs->asked.size(), 1);
    EXPECT_EQ(o.dialogs->asked[0].title, "Dropped files");
    EXPECT_EQ(o.dialogs->asked[0].text, "Add 3 files to gta3.img?");
    EXPECT_EQ(o.dialogs->asked[0].extra, QStringList({"Add", "Cancel"}));
    EXPECT_EQ(entryNames(w.openDocument().archive), QStringList({"tex.txd", "readme.txt"}));
    EXPECT_FALSE(w.isWindowModified());

    // One file clashing with an entry (or with another dropped file) adds none of them.
    for (const QString& clash : {o.file("other", "README.TXT", "R"), o.file("other", "A.BIN", "a")}) {
        SCOPED_TRACE(clash.toStdString());
        o.dialogs->asked.clear();
        o.dialogs->answer("choice", 0);
        // The clashing file is appended to a copy of the list and comes last, after three
        // acceptable ones, so a window that added files while still checking would be caught.
        // README.TXT clashes with an entry, A.BIN with the dropped a.bin.
        ASSERT_TRUE(dropOn(w, QStringList(dropped) << clash));
        EXPECT_EQ(o.dialogs->warnings(),
                  QStringList{"Already present: " + QFileInfo(clash).fileName() + ". Use Replace."});
        EXPECT_EQ(entryNames(w.openDocument().archive), QStringList({"tex.txd", "readme.txt"}));
        EXPECT_FALSE(w.isWindowModified());
    }

    // Add: all of them, in the order dropped, as one step of the edit history.
    o.dialogs->asked.clear();
    o.dialogs->answer("choice", 0);
    ASSERT_TRUE(dropOn(w, dropped));
    EXPECT_TRUE(o.dialogs->warnings().isEmpty());
    EXPECT_EQ(entryNames(w.openDocument().archive), QStringList({"tex.txd", "readme.txt", "a.bin", "b.dff", "c.ifp"}));
    // Index 3 is the second dropped file, after the two original entries and a.bin.
    EXPECT_EQ(w.openDocument().archive.entries[3].data, "B");
    EXPECT_EQ(w.statusBar()->currentMessage(), "Added 3 entries");
    EXPECT_TRUE(w.isWindowModified());
    ASSERT_EQ(w.editHistory().done.size(), 1);
    EXPECT_EQ(w.headerBar().undoAction->text(), "Undo Add entries");
    // One trigger has to take back all three entries, and the document counts as unmodified again
    // because it is back at its opened state.
    w.headerBar().undoAction->trigger();
    EXPECT_EQ(entryNames(w.openDocument().archive), QStringList({"tex.txd", "readme.txt"}));
    EXPECT_FALSE(w.isWindowModified());
    EXPECT_TRUE(o.dialogs->allAnswered());
}

TEST(DropWithoutArchive, OneFileOpensAndSeveralAreRefusedWithAMessage)
{
    TestWindow t;
    MainWindow& w = t.window;
    const QString first = putFile(t.dir, "a.txt", "a");
    const QString second = putFile(t.dir, "b.txt", "b");

    // On the start page and on a standalone file alike.
    for (const QString& open : {QString(), first}) {
        SCOPED_TRACE(open.toStdString());
        // The empty string leaves the window on its start page, and the second round opens a.txt
        // first.
        if (!open.isEmpty())
            w.open(open);
        t.dialogs->asked.clear();
        ASSERT_TRUE(dropOn(w, {first, second}));
        EXPECT_EQ(messages(*t.dialogs),
                  QStringList{"warning: KLVN / Drop one file to open it. Several files can be added to an open IMG archive."});
        EXPECT_EQ(w.openDocument().documentPath, open.isEmpty() ? QString() : QFileInfo(open).absoluteFilePath());
    }

    // One file opens at once, with no question.
    t.dialogs->asked.clear();
    // The loop left a.txt open without edits, so b.txt can replace it without a discard question.
    ASSERT_TRUE(dropOn(w, {second}));
    EXPECT_TRUE(t.dialogs->asked.isEmpty());
    EXPECT_EQ(w.openDocument().documentPath, second);

    // Anything but local files is refused at the door, even beside one.
    QMimeData data;
    // The event is built by hand because dropOn turns each path into a local file URL and could
    // not carry the web address. One such URL refuses the whole drag, the local file included.
    data.setUrls({QUrl::fromLocalFile(first), QUrl("https://example.com/gta3.img")});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &enter);
    EXPECT_FALSE(enter.isAccepted());
}

} // namespace
