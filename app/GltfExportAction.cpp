// "glTF…" on the model page: the shown model, its dictionary and the clips played on it.
#include "app/MainWindow.h"
#include "app/ModelPage.h"

#include "app/Saving.h"
#include "animations/AnimationClip.h"
#include "archive/AssetFile.h"
#include "archive/Package.h"
#include "models/GltfExport.h"
#include "renderware/CountText.h"
#include "renderware/Require.h"
#include "scene/TextureLookup.h"

#include <QDir>
#include <QFileInfo>
#include <QStatusBar>

namespace {

// The dictionary named like the model, in the open archive or beside the open file.
QList<AssetBlock> modelDictionary(const Document& document, const QString& modelName)
{
    // Stays empty when no dictionary is found or no document is open. That is not an error: the
    // model is then exported with an empty block list. A dictionary that is found but turns out to
    // be another kind of package does stop the export.
    FoundDictionary found;
    if (!document.archive.archivePath.isEmpty())
        found = findEntryDictionary(document.archive, modelName);
    else if (!document.documentPath.isEmpty())
        found = findFileDictionary(QFileInfo(document.documentPath).dir().filePath(modelName));
    if (found.bytes.isEmpty())
        return {};
    const BlockList dictionary = splitPackage(found.bytes);
    require(dictionary.isDictionary(), QStringLiteral("Select a PC TXD"));
    return dictionary.blocks;
}

// One question before an export replaces the .bin and texture images it writes beside a .gltf,
// which the save dialog, asking only about the .gltf, never named: "Replace car.bin and 2
// texture images?", "Also replace" when the .gltf exists too. True when none of them exists or
// the user said Yes.
bool mayReplaceCompanions(Dialogs& dialogs, QWidget* parent, const QList<QPair<QString, QByteArray>>& files)
{
    QStringList named;
    QStringList images;
    for (qsizetype i = 1; i < files.size(); ++i) {
        const QFileInfo companion(files[i].first);
        if (!companion.exists())
            continue;
        if (companion.suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) == 0)
            images.append(companion.fileName());
        else
            named.append(companion.fileName());
    }
    if (images.size() > 1)
        named.append(countText(images.size(), "texture image", "texture images"));
    else
        named.append(images);
    if (named.isEmpty())
        return true;
    const QString last = named.takeLast();
    const QString list = named.isEmpty() ? last : named.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
    const QString verb = QFileInfo::exists(files.first().first) ? QStringLiteral("Also replace ") : QStringLiteral("Replace ");
    return confirmReplace(dialogs, parent, QStringLiteral("Replace files?"), verb + list + QLatin1Char('?'));
}

} // namespace

void ModelPage::exportShownGltf()
{
    const Model& model = shown.model();
    const Document& document = shell.openDocument();
    require(!model.geometries.isEmpty(), QStringLiteral("Choose a model first"));
    QString path = shell.dialogs().saveFileName(&shell, QStringLiteral("Export glTF"),
                                          shell.startPath(FileAction::Export, QFileInfo(name).completeBaseName() + QStringLiteral(".glb")),
                                          QStringLiteral("glTF (*.glb *.gltf)"));
    if (path.isEmpty())
        return;
    const QString chosen = path;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("glb") && suffix != QLatin1String("gltf"))
        path += QStringLiteral(".glb");
    shell.rememberFolder(FileAction::Export, path);
    const QString cancelled = QStringLiteral("Export cancelled");
    // The dialog saw the name typed, not the one with ".glb" added.
    if (!mayReplaceUnasked(shell.dialogs(), &shell, chosen, path)) {
        shell.statusBar()->showMessage(cancelled);
        return;
    }

    const BlockList& clips = document.currentKind == QLatin1String("ifp") ? document.package : playedPackage;
    QList<GltfClip> read;
    for (const AssetBlock& block : clips.blocks)
        read.append({block.name, readClip(block.data)});
    const GltfOutput output = exportGltf(model, modelDictionary(document, name), read, path);
    QList<QPair<QString, QByteArray>> files;
    for (const GltfFile& file : output.files)
        files.append({QFileInfo(path).dir().filePath(file.name), file.bytes});
    if (!mayReplaceCompanions(shell.dialogs(), &shell, files)) {
        shell.statusBar()->showMessage(cancelled);
        return;
    }
    writeAssetFiles(files);
    QString message = QStringLiteral("Exported %1: %2").arg(QFileInfo(path).fileName(), countText(output.summary.animations.size(), "animation", "animations"));
    if (!output.summary.notes.isEmpty())
        message += QStringLiteral(" • ") + output.summary.notes.join(QStringLiteral(" • "));
    shell.statusBar()->showMessage(message);
}
