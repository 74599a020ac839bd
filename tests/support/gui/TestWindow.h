#pragma once

#include "app/MainWindow.h"
#include "support/ImgBuilder.h"
#include "support/gui/ScriptedDialogs.h"

#include <QStringList>
#include <QTemporaryDir>

#include <functional>

class QListWidget;
class QWidget;

// The window tests' one fixture: the real window, shown and active, answering its dialogs
// from a script, with a scratch folder for the files it opens and writes. The folder is
// declared first so that it outlives the window and the archive files it holds open.
struct TestWindow {
    TestWindow();

    QTemporaryDir dir;
    MainWindow window;
    MainWindow& w = window;
    ScriptedDialogs* dialogs = nullptr; // owned by window

    // Writes bytes to name (which may hold subfolders) in the scratch folder; returns its path.
    QString file(const QString& name, const QByteArray& bytes) const;
};

// Runs the event loop until condition holds or timeoutMs passes; returns the condition.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000);

// Helpers shared by the window's tests.

// Writes bytes to name in dir; returns the path.
QString putFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes);
// Writes a Vice City archive name.img + name.dir holding entries; returns the .img's path.
QString putDirArchive(const QTemporaryDir& dir, const QString& name, const QList<FixtureEntry>& entries);
// Every row's text, and the texts of the rows the filter leaves visible.
QStringList rowTexts(const QListWidget* list);
QStringList visibleRows(const QListWidget* list);
QStringList entryNames(const ImgArchive& archive);
// Clicks the button with that text inside pane, as the user would.
void pressButton(QWidget* pane, const QString& text);
