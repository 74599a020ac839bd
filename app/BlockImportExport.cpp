/*
 * Moves single textures and clips between the open package and files on disk. An import turns the
 * picked file into one block, adapts or checks it, puts it into a copy of the package and hands
 * that copy to storePackage, so backing out at a prompt leaves the document untouched. An export
 * goes the other way and only reads the document: one block goes to a path the user names, several
 * go to a folder through exportBlocks. Clips leave as one-clip packages, textures as PNG or, when
 * exported singly, also as a one-texture dictionary.
 */
#include "app/MainWindow.h"

#include "animations/AnimationClip.h"
#include "app/ListChooser.h"
#include "app/NamePrompt.h"
#include "archive/NameRules.h"
#include "app/Saving.h"
#include "archive/AssetFile.h"
#include "renderware/Progress.h"
#include "renderware/Require.h"
#include "archive/ImgArchive.h"
#include "archive/Package.h"
#include "textures/DictionaryGame.h"
#include "textures/TextureConversion.h"
#include "textures/PngWriting.h"
#include "textures/TextureImage.h"
#include "textures/TextureImport.h"
#include "textures/TextureNative.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QListWidget>
#include <QStatusBar>

namespace {

// A texture from another dictionary, declared the way the shown dictionary declares its own.
AssetBlock adaptTexture(const BlockList& package, const BlockList& source, const AssetBlock& taken)
{
    // A texture passes through unconverted only when both dictionaries are for the same game and
    // its platform matches that of the first texture here. An empty dictionary has no platform to
    // match, so the game alone decides.
    const bool sanAndreas = isSanAndreasDictionary(package);
    if (sanAndreas == isSanAndreasDictionary(source)
        && (package.blocks.isEmpty() || nativePlatform(package.blocks.first().data) == nativePlatform(taken.data)))
        return taken;
    // The first texture outranks the dictionary's game: in a San Andreas dictionary whose first
    // texture is not PlatformD3d9, the newcomer is converted for Vice City.
    const bool toSanAndreas = package.blocks.isEmpty() ? sanAndreas : nativePlatform(package.blocks.first().data) == PlatformD3d9;
    // The conversion works on whole dictionaries, so the texture travels in a copy of its source
    // that keeps everything but the other blocks.
    BlockList single = source;
    single.blocks = {taken};
    return convertDictionary(single, toSanAndreas ? TargetPlatform::SanAndreas : TargetPlatform::ViceCity)
        .blocks.first();
}

void showExportedIn(QStatusBar* bar, const QString& path)
{
    bar->showMessage(QStringLiteral("Exported ") + QFileInfo(path).fileName() + QStringLiteral(" to ")
                     + QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
}

// Copies the package with its own name and other fields, then narrows it to one block. The row
// must be a valid index.
BlockList withOnlyBlock(const BlockList& package, int row)
{
    BlockList single = package;
    single.blocks = {package.blocks[row]};
    return single;
}

} // namespace

void MainWindow::importBlock(bool replace)
{
    if (document.currentIndex < 0)
        return;
    // A new block's target is the index it will have once appended: with 5 blocks it is 5. Only a
    // replace without a current row gives a negative target.
    const int target = replace ? blocks.blockList->currentRow() : int(document.package.blocks.size());
    if (target < 0)
        return;
    const bool dictionary = document.package.isDictionary();
    const QString path = dialogs().openFileName(
        this, QStringLiteral("Import"), startPath(FileAction::Import),
        dictionary ? QStringLiteral("Images, TXD or IMG (*.png *.bmp *.jpg *.jpeg *.txd *.img)")
                   : QStringLiteral("Animation package or IMG (*.ifp *.img)"));
    if (path.isEmpty())
        return;
    rememberFolder(FileAction::Import, path);

    const QString suffix = QFileInfo(path).suffix().toLower();
    AssetBlock taken;
    if (suffix == QLatin1String("ifp") || suffix == QLatin1String("txd") || suffix == QLatin1String("img")) {
        QByteArray bytes;
        if (suffix == QLatin1String("img")) {
            // An empty result, as when no entry is chosen, ends the import quietly.
            bytes = chooseArchiveEntry(dialogs(), this, readImgArchive(path), document.currentKind).bytes;
            if (bytes.isEmpty())
                return;
        } else {
            bytes = readAssetFile(path);
        }
        const BlockList source = splitPackage(bytes);
        // The content decides here, not the suffix: a dictionary cannot go into an animation
        // package, nor a clip into a dictionary.
        require(source.isDictionary() == dictionary, QStringLiteral("Mismatched file type"));
        int chosen = 0;
        // A package with exactly one block needs no question; index 0 is taken.
        if (source.blocks.size() != 1) {
            QStringList names;
            for (const AssetBlock& block : source.blocks)
                names.append(block.name);
            chosen = chooseFromList(dialogs(), this, names, QStringLiteral("Choose entry to import"));
            if (chosen < 0)
                return;
        }
        taken = source.blocks[chosen];
        if (dictionary)
            taken = adaptTexture(document.package, source, taken);
        else
            readClip(taken.data); // refuse a clip the preview could not play
    } else {
        // Every other suffix is treated as an image, which only a dictionary can take.
        require(dictionary, QStringLiteral("Choose an IFP"));
        const QImage image(path);
        // A new texture is named after its file without the last suffix, so wall.v2.png suggests
        // wall.v2.
        const QString name = replace ? document.package.blocks[target].name : QFileInfo(path).completeBaseName();
        taken = importImage(document.package, name, image, replace ? target : -1);
    }

    BlockList edited = document.package;
    if (replace) {
        // The incoming block carries its own name, so the old one is put back after the swap and
        // the slot stays known by the same name.
        const QString keptName = document.package.blocks[target].name;
        edited.blocks[target] = taken;
        renameBlock(edited, target, keptName);
    } else {
        // The name is checked against the package before the block is appended, with target
        // already standing for the index it will get.
        const std::optional<QString> name =
            askValidName(dialogs(), this, QStringLiteral("Import"), QStringLiteral("Internal name"), taken.name,
                         [this, target](const QString& typed) { validateBlockName(document.package, typed, target); });
        if (!name)
            return;
        edited.blocks.append(taken);
        renameBlock(edited, target, *name);
    }
    // The target goes along as the row to select once the list is rebuilt.
    storePackage((replace ? QStringLiteral("Replace ") : QStringLiteral("Import ")) + blockNoun(document.package),
                 edited, target);
}

void MainWindow::exportBlock()
{
    const QList<QListWidgetItem*> selected = blocks.blockList->selectedItems();
    // The current row alone decides a single export; the selection counts only from two items up.
    if (selected.size() > 1) {
        QList<int> rows;
        for (QListWidgetItem* item : selected)
            rows.append(blocks.blockList->row(item));
        exportBlocks(rows);
        return;
    }
    const int row = blocks.blockList->currentRow();
    if (row < 0)
        return;
    const QString suggestion = sanitiseFileName(document.package.blocks[row].name);

    if (!document.package.isDictionary()) {
        const QString path = askSaveCopyPath(*this, startPath(FileAction::Export, suggestion + QStringLiteral(".ifp")),
                                             QStringLiteral("ifp"));
        if (path.isEmpty())
            return;
        rememberFolder(FileAction::Export, path);
        writeAssetFile(path, serialisePackage(withOnlyBlock(document.package, row)));
        showExportedIn(statusBar(), path);
        return;
    }

    QString filter;
    QString path = dialogs().saveFileName(this, QStringLiteral("Export texture"),
                                          startPath(FileAction::Export, suggestion),
                                          QStringLiteral("PNG (*.png);;Native dictionary (*.txd)"), &filter);
    if (path.isEmpty())
        return;
    rememberFolder(FileAction::Export, path);
    // The path as picked is kept because the suffix rules below may change it: wall becomes
    // wall.png or wall.txd by the chosen filter, and wall.jpg becomes wall.jpg.png.
    const QString chosen = path;
    if (QFileInfo(path).suffix().isEmpty())
        path += filter.startsWith(QLatin1String("PNG")) ? QStringLiteral(".png") : QStringLiteral(".txd");
    // Read before .png is appended, so for wall.jpg it stays jpg and the export falls through to
    // the PNG branch at the end.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("txd") && suffix != QLatin1String("png"))
        path += QStringLiteral(".png");
    // The file dialog saw only the picked path, so a path changed since then may name an existing
    // file nobody was asked about.
    if (!mayReplaceUnasked(dialogs(), this, chosen, path)) {
        statusBar()->showMessage(QStringLiteral("Export cancelled"));
        return;
    }
    if (suffix == QLatin1String("txd")) {
        writeAssetFile(path, serialisePackage(withOnlyBlock(document.package, row)));
        showExportedIn(statusBar(), path);
        return;
    }
    writeAssetFile(path, pngBytes(textureToImage(document.package.blocks[row].data)));
    showExportedIn(statusBar(), path);
}

void MainWindow::exportBlocks(const QList<int>& rows)
{
    // Textures go out as PNG, clips as one-clip packages, each under its own name.
    const bool dictionary = document.package.isDictionary();
    const QString noun = dictionary ? QStringLiteral("textures") : QStringLiteral("clips");
    const QString folder = dialogs().existingDirectory(this, QStringLiteral("Export selected ") + noun,
                                                       startPath(FileAction::Export));
    if (folder.isEmpty())
        return;
    rememberFolder(FileAction::Export, folder, true);
    auto progress = dialogs().progress(this, QStringLiteral("Export selected ") + noun);
    progress->begin(QStringLiteral("Exporting ") + noun, rows.size(), ProgressUnit::Items, true);
    QStringList written;
    QImage image; // decoded into again for each texture of its size
    for (int row : rows) {
        // Between files: every file written so far is whole.
        if (progress->cancelRequested()) {
            // The progress display is let go before the cancellation is reported.
            progress.reset();
            reportCancelled(QStringLiteral("Export"), written, rows.size(), folder);
            return;
        }
        const AssetBlock& block = document.package.blocks[row];
        // The name is looked up after the previous file is written, so two blocks whose cleaned
        // names match do not share one file.
        const QString target = unusedFilePath(
            folder, sanitiseFileName(block.name) + (dictionary ? QStringLiteral(".png") : QStringLiteral(".ifp")));
        if (dictionary)
            image = textureToImage(block.data, std::move(image));
        writeAssetFile(target, dictionary ? pngBytes(image) : serialisePackage(withOnlyBlock(document.package, row)));
        written.append(QFileInfo(target).fileName());
        progress->advance(1);
    }
    // Reached only when no cancel cut the loop short, so the number of rows is also the number of
    // files written.
    statusBar()->showMessage(QStringLiteral("Exported %1 %2 to %3")
                                 .arg(rows.size())
                                 .arg(noun, QDir::toNativeSeparators(folder)));
}
