/*
 * Puts a window with scripted dialogs on screen and gives tests the means to drive it: fixture
 * files in a temporary folder, waiting on a condition, reading list rows and clicking buttons.
 * Failures are recorded in the running test without ending it, so the helpers still return to
 * their caller.
 */
#include "support/gui/TestWindow.h"

#include "support/ImgBuilder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

TestWindow::TestWindow()
{
    auto scripted = std::make_unique<ScriptedDialogs>();
    // Taken before the move, which empties scripted; the pointer is only for access, as ownership
    // passes on with the move.
    dialogs = scripted.get();
    window.setDialogs(std::move(scripted));
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        ADD_FAILURE() << "the window never became active";
}

QString TestWindow::file(const QString& name, const QByteArray& bytes) const
{
    // A name such as "a/b.txt" needs folder a first; putFile creates no folders.
    QDir().mkpath(QFileInfo(dir.filePath(name)).absolutePath());
    return putFile(dir, name, bytes);
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // timeout of 0, and one met during the last wait still counts.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // Processes events while waiting, so the window can make the progress the condition waits
        // for.
        QTest::qWait(10);
    }
    return true;
}

QString putFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    EXPECT_TRUE(writeFixtureFile(path, bytes)) << name.toStdString();
    return path;
}

QString putDirArchive(const QTemporaryDir& dir, const QString& name, const QList<FixtureEntry>& entries)
{
    // Both files share one base name; the path returned is the .img one.
    const DirArchiveBytes bytes = dirArchive(entries);
    putFile(dir, name + ".dir", bytes.dir);
    return putFile(dir, name + ".img", bytes.img);
}

QStringList rowTexts(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out.append(list->item(i)->text());
    return out;
}

QStringList visibleRows(const QListWidget* list)
{
    QStringList out;
    // isHidden is the row's own flag; rows merely scrolled out of view are still listed.
    for (int i = 0; i < list->count(); ++i)
        if (!list->item(i)->isHidden())
            out.append(list->item(i)->text());
    return out;
}

QStringList entryNames(const ImgArchive& archive)
{
    QStringList out;
    for (const ImgEntry& entry : archive.entries)
        out.append(entry.name);
    return out;
}

void pressButton(QWidget* pane, const QString& text)
{
    for (QPushButton* button : pane->findChildren<QPushButton*>()) {
        // The text must match exactly, including any & that marks a shortcut. Only the first match
        // is clicked, and clicking a disabled button does nothing.
        if (button->text() == text) {
            button->click();
            return;
        }
    }
    ADD_FAILURE() << "no button " << text.toStdString();
}
