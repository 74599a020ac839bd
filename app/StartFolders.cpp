/*
 * Picks the start path for a file action: the folder remembered for that action, else the open
 * document's own folder, else the bare file name, with rememberFolder storing absolute paths for
 * later calls.
 */
#include "app/MainWindow.h"

#include <QDir>
#include <QFileInfo>

QString MainWindow::startPath(FileAction action, const QString& fileName) const
{
    QString folder = actionFolders.value(action);
    if (folder.isEmpty() && !document.documentPath.isEmpty())
        folder = QFileInfo(document.documentPath).absolutePath();
    if (folder.isEmpty())
        return fileName;
    return fileName.isEmpty() ? folder : QDir(folder).filePath(fileName);
}

void MainWindow::rememberFolder(FileAction action, const QString& path, bool isFolder)
{
    if (!path.isEmpty())
        actionFolders[action] = isFolder ? QFileInfo(path).absoluteFilePath() : QFileInfo(path).absolutePath();
}
