/*
 * Finds the texture dictionary that goes with a model, in an archive or beside a file, and lists
 * the texture names its materials use. Both finders read bytes only after a match and otherwise
 * return an empty result.
 */
#include "scene/TextureLookup.h"

#include "archive/AssetFile.h"
#include "archive/ModelDictionary.h"
#include "models/Model.h"

#include <QFileInfo>

// The rule itself is the archive layer's; this reads what it finds.
FoundDictionary findEntryDictionary(const ImgArchive& archive, const QString& modelEntry)
{
    const qsizetype entry = findModelDictionary(archive, modelEntry);
    if (entry < 0)
        return {};
    return {archive.entries[entry].name, readEntryData(archive, entry)};
}

FoundDictionary findFileDictionary(const QString& modelPath)
{
    const QString path = findModelDictionaryFile(modelPath);
    if (path.isEmpty())
        return {};
    return {QFileInfo(path).fileName(), readAssetFile(path)};
}

QStringList modelTextureNames(const Model& model)
{
    QStringList names;
    // The first spelling wins: Wood followed by wood leaves just Wood.
    for (const Geometry& geometry : model.geometries)
        for (const Material& material : geometry.materials.materials)
            if (material.texture && !material.texture->name.isEmpty()
                && !names.contains(material.texture->name, Qt::CaseInsensitive))
                names.append(material.texture->name);
    return names;
}
