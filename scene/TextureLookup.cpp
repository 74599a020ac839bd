#include "scene/TextureLookup.h"

#include "archive/AssetFile.h"
#include "models/Model.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString DictionarySuffix = QStringLiteral("txd");

} // namespace

FoundDictionary findEntryDictionary(const ImgArchive& archive, const QString& modelEntry)
{
    const QString base = QFileInfo(modelEntry).completeBaseName();
    for (qsizetype i = 0; i < archive.entries.size(); ++i) {
        const QFileInfo entry(archive.entries[i].name);
        if (entry.suffix().compare(DictionarySuffix, Qt::CaseInsensitive) == 0
            && entry.completeBaseName().compare(base, Qt::CaseInsensitive) == 0)
            return {archive.entries[i].name, readEntryData(archive, i)};
    }
    return {};
}

FoundDictionary findFileDictionary(const QString& modelPath)
{
    const QFileInfo model(modelPath);
    const QDir folder = model.dir();
    for (const QString& name : folder.entryList(QDir::Files)) {
        const QFileInfo candidate(name);
        if (candidate.completeBaseName() == model.completeBaseName()
            && candidate.suffix().compare(DictionarySuffix, Qt::CaseInsensitive) == 0)
            return {name, readAssetFile(folder.filePath(name))};
    }
    return {};
}

QStringList modelTextureNames(const Model& model)
{
    QStringList names;
    for (const Geometry& geometry : model.geometries)
        for (const Material& material : geometry.materials.materials)
            if (material.texture && !material.texture->name.isEmpty()
                && !names.contains(material.texture->name, Qt::CaseInsensitive))
                names.append(material.texture->name);
    return names;
}
