/*
 * Derives the dictionary name from a model's name and looks for it among an archive's entries or
 * in the model's folder. Both searches share the name builder and ignore letter case.
 */
#include "archive/ModelDictionary.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString dictionaryName(const QString& modelName)
{
    // Drops just the last extension, so "car.v2.dff" gives "car.v2.txd".
    return QFileInfo(modelName).completeBaseName() + QStringLiteral(".txd");
}

} // namespace

qsizetype findModelDictionary(const ImgArchive& archive, const QString& modelEntryName)
{
    const QString wanted = dictionaryName(modelEntryName);
    for (qsizetype i = 0; i < archive.entries.size(); ++i)
        if (archive.entries[i].name.compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    // With duplicate names the first entry has already been returned; an empty archive ends here
    // too.
    return -1;
}

QString findModelDictionaryFile(const QString& modelPath)
{
    const QFileInfo model(modelPath);
    const QString wanted = dictionaryName(model.fileName());
    const QDir folder = model.absoluteDir();
    // An exact name first, so a folder holding both NAME.txd and name.TXD picks the obvious one.
    if (QFileInfo(folder.filePath(wanted)).isFile())
        return folder.filePath(wanted);
    for (const QString& name : folder.entryList(QDir::Files))
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return folder.filePath(name);
    return QString();
}
