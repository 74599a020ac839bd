/*
 * Converts the open dictionary, stores the result under the menu action's text and says in the
 * status bar how to save it. If the conversion throws, storePackage is not reached.
 */
#include "app/MainWindow.h"

#include "textures/TextureConversion.h"

#include <QAction>
#include <QListWidget>
#include <QStatusBar>

void MainWindow::convertShownDictionary(TargetPlatform target)
{
    const BlockList converted = convertDictionary(document.package, target);
    const QAction* action = target == TargetPlatform::SanAndreas ? header.toSanAndreasAction : header.toViceCityAction;
    storePackage(action->text(), converted, blocks.blockList->currentRow());
    const QString platform = target == TargetPlatform::SanAndreas ? QStringLiteral("San Andreas PC (D3D9)")
                                                                  : QStringLiteral("Vice City PC (D3D8)");
    // An archive path means the TXD came from an IMG, where Save writes the archive and not a
    // separate TXD.
    const QString next = document.archive.archivePath.isEmpty()
                             ? QStringLiteral(" • Save updates this file. Save as… creates a copy.")
                             : QStringLiteral(" • Extract saves this TXD separately. Save updates the IMG.");
    statusBar()->showMessage(QStringLiteral("Converted TXD to ") + platform + next);
}
