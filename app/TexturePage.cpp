/*
 * Shows one texture of a dictionary in the shell's preview and converts the whole dictionary on
 * request. showBlock decodes the texture into shownImage, which fitImage scales into the label, so
 * a new label size needs another fitImage but no new decoding. A conversion reads the shell's
 * document, builds a complete new block list and hands it back through storePackage.
 */
#include "app/TexturePage.h"

#include "app/MainWindow.h"
#include "app/TextureBackdrop.h"
#include "renderware/Progress.h"
#include "renderware/Require.h"
#include "textures/TextureConversion.h"
#include "textures/TextureFacts.h"
#include "textures/TextureImage.h"
#include "textures/TextureNative.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QStatusBar>

#include <exception>

namespace {

const QString ConversionTip = QStringLiteral(
    "Open a PC TXD or select one in an IMG. Converts the entire dictionary in memory and removes source plugins.");

} // namespace

TexturePage::TexturePage(MainWindow& shell)
    : shell(shell)
{
    toViceCity = new QAction(QStringLiteral("Convert TXD to Vice City PC"), this);
    toSanAndreas = new QAction(QStringLiteral("Convert TXD to San Andreas PC"), this);
    // Both start disabled, since there is no dictionary to convert until enableConversions says
    // so.
    for (QAction* action : {toViceCity, toSanAndreas}) {
        action->setEnabled(false);
        action->setToolTip(ConversionTip);
    }
    // Run through the shell's guarded, because convertShownDictionary itself catches nothing but
    // Cancelled.
    connect(toViceCity, &QAction::triggered, this,
            [this] { this->shell.guarded([this] { convertShownDictionary(TargetPlatform::ViceCity); }); });
    connect(toSanAndreas, &QAction::triggered, this,
            [this] { this->shell.guarded([this] { convertShownDictionary(TargetPlatform::SanAndreas); }); });
}

void TexturePage::showBlock(const AssetBlock& block)
{
    const PreviewArea& preview = shell.previewArea();
    try {
        // Into the last texture's buffer when it has the size: a large one is not mapped and
        // cleared again for each texture looked at.
        shownImage = textureToImage(block.data, std::move(shownImage));
        const QImage& image = shownImage;
        fitImage();
        const TextureFacts facts = textureFacts(inspectTextureNative(block.data));
        // The markers are filled in order from %1; the call with two strings fills %4 and %5
        // together.
        preview.footerLabel->setText(QStringLiteral("%1    •    %2 × %3 px    •    %4    •    %5    •    %6 bytes    •    PC %7")
                                         .arg(facts.format)
                                         .arg(image.width())
                                         .arg(image.height())
                                         .arg(facts.levels, facts.alpha)
                                         .arg(block.data.size())
                                         .arg(facts.platform));
    } catch (const std::exception& error) {
        // With the image null, image() reports no texture and a later fitImage cannot replace the
        // error text with a picture.
        shownImage = QImage();
        preview.previewLabel->clear();
        preview.previewLabel->setText(errorMessage(error));
    }
}

void TexturePage::reset()
{
    shownImage = QImage();
}

void TexturePage::enableConversions(bool enabled)
{
    toViceCity->setEnabled(enabled);
    toSanAndreas->setEnabled(enabled);
}

void TexturePage::fitImage()
{
    // Lets a caller refit at any time, also after reset or a texture that failed to decode.
    if (shownImage.isNull())
        return;
    QLabel* label = shell.previewArea().previewLabel;
    // Scaled from the full-size image each time, not from the pixmap on the label, so repeated
    // resizing does not add up blur.
    label->setPixmap(fittedOverCheckerboard(shownImage, label->size()));
}

void TexturePage::convertShownDictionary(TargetPlatform target)
{
    const Document& document = shell.openDocument();
    const QAction* action = target == TargetPlatform::SanAndreas ? toSanAndreas : toViceCity;
    BlockList converted;
    try {
        // The progress object lives only inside the try block, so it is gone before the result is
        // stored or the cancel message is shown. Its title is the action's text, which also names
        // the edit.
        const auto progress = shell.dialogs().progress(&shell, action->text());
        converted = convertDictionary(document.package, target, *progress);
    } catch (const Cancelled&) {
        // Nothing was committed: the dictionary is as it was.
        shell.statusBar()->showMessage(QStringLiteral("Conversion cancelled"));
        return;
    }
    // Reached only with a finished conversion; a cancelled one has returned and any other error
    // has left the method.
    shell.storePackage(action->text(), converted, shell.blockPane().blockList->currentRow());
    const QString platform = target == TargetPlatform::SanAndreas ? QStringLiteral("San Andreas PC (D3D9)")
                                                                  : QStringLiteral("Vice City PC (D3D8)");
    const QString next = document.archive.archivePath.isEmpty()
                             ? QStringLiteral(" • Save updates this file. Save as… creates a copy.")
                             : QStringLiteral(" • Extract saves this TXD separately. Save updates the IMG.");
    shell.statusBar()->showMessage(QStringLiteral("Converted TXD to ") + platform + next);
}
