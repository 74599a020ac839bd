#include "app/MainWindow.h"

#include "textures/TextureConversion.h"

#include <QListWidget>
#include <QStatusBar>

void MainWindow::convertShownDictionary(TargetPlatform target)
{
    const BlockList converted = convertDictionary(package, target);
    storePackage(converted, blockList->currentRow());
    const QString platform = target == TargetPlatform::SanAndreas ? QStringLiteral("San Andreas PC (D3D9)")
                                                                  : QStringLiteral("Vice City PC (D3D8)");
    const QString next = archive.archivePath.isEmpty()
                             ? QStringLiteral(" • Save updates this file. Save as… creates a copy.")
                             : QStringLiteral(" • Extract saves this TXD separately. Save updates the IMG.");
    statusBar()->showMessage(QStringLiteral("Converted TXD to ") + platform + next);
}
