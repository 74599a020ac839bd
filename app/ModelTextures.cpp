// The model page's textures: the dictionary found beside the model or chosen with
// "Textures…", the "Textures" box and the summary of what was found.
#include "app/ModelPage.h"

#include "app/Dialogs.h"
#include "app/MainWindow.h"
#include "archive/AssetFile.h"
#include "preview/View.h"
#include "renderware/CountText.h"
#include "renderware/Require.h"
#include "scene/SceneTextures.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>

void ModelPage::useTextures(const FoundDictionary& found)
{
    SceneTextures textures;
    if (!found.bytes.isEmpty()) {
        try {
            textures = readSceneTextures(found.bytes);
        } catch (const std::runtime_error&) {
            // A companion dictionary that does not read leaves the model untextured, as if
            // there were none; choosing it with "Textures…" says why.
        }
    }
    dictionaryName = textures.size() > 0 ? found.name : QString();
    modelView->textures = textures;
    modelBar.texturesCheck->setEnabled(textures.size() > 0);
    modelBar.texturesCheck->setChecked(textures.size() > 0);
    modelView->showTextures = textures.size() > 0;
    modelView->update();
}

void ModelPage::chooseTextures()
{
    const QString path = shell.dialogs().openFileName(&shell, QStringLiteral("Choose textures"), QString(),
                                                      QStringLiteral("Texture dictionary or archive (*.txd *.img)"));
    if (path.isEmpty())
        return;
    FoundDictionary chosen;
    if (QFileInfo(path).suffix().compare(QLatin1String("txd"), Qt::CaseInsensitive) == 0) {
        chosen = {QFileInfo(path).fileName(), readAssetFile(path)};
    } else {
        const ChosenEntry entry = chooseArchiveEntry(shell.dialogs(), &shell, readImgArchive(path), QStringLiteral("txd"));
        if (entry.bytes.isEmpty())
            return;
        chosen = {entry.name, entry.bytes};
    }
    // Chosen by hand, a dictionary that does not read is reported.
    require(readSceneTextures(chosen.bytes).size() > 0, QStringLiteral("No texture of %1 can be shown").arg(chosen.name));
    useTextures(chosen);
    selectVariant(shown.shownVariant());
}

QString ModelPage::textureSummary()
{
    modelBar.modelLabel->setToolTip(QString());
    const QStringList names = modelTextureNames(shown.model());
    // "0 of 0 textures" would only puzzle: a variant that paints none says nothing of them.
    if (dictionaryName.isEmpty() || names.isEmpty())
        return {};
    QStringList missing;
    for (const QString& textureName : names)
        if (!modelView->textures.contains(textureName))
            missing.append(textureName);
    if (!missing.isEmpty())
        modelBar.modelLabel->setToolTip(QStringLiteral("Not in %1: %2").arg(dictionaryName, missing.join(QStringLiteral(", "))));
    return QStringLiteral("   •   %1 of %2 from %3")
        .arg(QString::number(names.size() - missing.size()), countText(names.size(), "texture", "textures"), dictionaryName);
}
