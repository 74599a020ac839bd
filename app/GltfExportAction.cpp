// "glTF…" on the model page: the shown model, its dictionary and the clips played on it.
#include "app/MainWindow.h"
#include "app/ModelPage.h"

#include "app/Saving.h"
#include "animations/AnimationClip.h"
#include "archive/AssetFile.h"
#include "archive/Package.h"
#include "models/GltfExport.h"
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

} // namespace

// Asks for a target, gathers the model, its textures and its clips, and writes the result.
// Everything is read and converted in memory first, so a clip that cannot be read throws before
// any file is written.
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
    // Any other ending is kept and extended: "car" becomes "car.glb" and "car.dff" becomes
    // "car.dff.glb", while "car.GLTF" passes, since the check ignores case. This must come before
    // exportGltf, which is given the final path.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("glb") && suffix != QLatin1String("gltf"))
        path += QStringLiteral(".glb");
    shell.rememberFolder(FileAction::Export, path);

    // With an animation package open its own clips are exported; otherwise those of the package
    // played on the model page.
    const BlockList& clips = document.currentKind == QLatin1String("ifp") ? document.package : playedPackage;
    QList<GltfClip> read;
    for (const AssetBlock& block : clips.blocks)
        read.append({block.name, readClip(block.data)});
    const GltfOutput output = exportGltf(model, modelDictionary(document, name), read, path);
    QList<QPair<QString, QByteArray>> files;
    // Output files carry bare names, so each is placed in the folder of the chosen path. They are
    // handed over as one batch.
    for (const GltfFile& file : output.files)
        files.append({QFileInfo(path).dir().filePath(file.name), file.bytes});
    writeAssetFiles(files);
    QString message = QStringLiteral("Exported %1: %2 animations").arg(QFileInfo(path).fileName()).arg(output.summary.animations.size());
    if (!output.summary.notes.isEmpty())
        message += QStringLiteral(" • ") + output.summary.notes.join(QStringLiteral(" • "));
    shell.statusBar()->showMessage(message);
}
