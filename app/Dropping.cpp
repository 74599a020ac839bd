// Files dropped on the window: one opens as the document; on an open archive they can be added
// to it instead, through the same path as the archive pane's Add.
#include "app/MainWindow.h"

#include "renderware/Require.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>

namespace {

// The local files a drag carries; none when anything else (a web link, text) comes with them.
QStringList localFiles(const QMimeData* data)
{
    QStringList paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            return {};
        paths.append(url.toLocalFile());
    }
    return paths;
}

} // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (localFiles(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const QStringList paths = localFiles(event->mimeData());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    // The questions come after the drop has ended, so the program the files came from is not
    // kept waiting while they are on screen.
    QTimer::singleShot(0, this, [this, paths] { dropFiles(paths); });
}

void MainWindow::dropFiles(const QStringList& paths)
{
    if (document.archive.archivePath.isEmpty()) {
        if (paths.size() == 1)
            open(paths.front());
        else
            guarded([] { fail(QStringLiteral("Drop one file to open it. Several files can be added to an open IMG archive.")); });
        return;
    }
    const QString archiveName = QFileInfo(document.archive.archivePath).fileName();
    const bool one = paths.size() == 1;
    const int Add = 0;
    const int OpenInstead = 1;
    const int pressed = dialogs().choice(
        this, QMessageBox::Question, one ? QStringLiteral("Dropped file") : QStringLiteral("Dropped files"),
        one ? QStringLiteral("Add %1 to %2, or open it instead?").arg(QFileInfo(paths.front()).fileName(), archiveName)
            : QStringLiteral("Add %1 files to %2?").arg(paths.size()).arg(archiveName),
        one ? QStringList{QStringLiteral("Add"), QStringLiteral("Open"), QStringLiteral("Cancel")}
            : QStringList{QStringLiteral("Add"), QStringLiteral("Cancel")});
    if (pressed == Add)
        guarded([this, &paths] { addFiles(paths); });
    else if (one && pressed == OpenInstead)
        open(paths.front());
}
