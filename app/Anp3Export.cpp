/*
 * Asks for a path and writes the open animation package there in ANP3 form, leaving the document
 * itself unmodified.
 */
#include "app/ClipPage.h"

#include "app/MainWindow.h"

#include "animations/Anp3Writer.h"
#include "app/Saving.h"
#include "archive/AssetFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStatusBar>

void ClipPage::saveShownAsAnp3()
{
    const Document& document = shell.openDocument();
    // With no clips, or with another page shown, the command ends before any dialog opens.
    if (shell.shownPage() != this || document.package.blocks.isEmpty())
        return;
    const QString path = askSaveCopyPath(
        shell, shell.startPath(FileAction::Export, QFileInfo(shownEntryName(document)).fileName()),
        QStringLiteral("ifp"));
    if (path.isEmpty())
        return;
    // The folder is remembered before the conversion, so it is kept even when that fails.
    shell.rememberFolder(FileAction::Export, path);
    // Built whole before the file is touched: a package ANP3 cannot hold writes nothing.
    writeAssetFile(path, writeAnp3(document.package, Anp3Keys::AsRead));
    shell.statusBar()->showMessage(QStringLiteral("Saved San Andreas ANP3 ") + QFileInfo(path).fileName() + QStringLiteral(" to ")
                             + QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
}
