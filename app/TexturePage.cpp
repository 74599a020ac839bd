#include "app/MainWindow.h"

#include "renderware/Require.h"
#include "textures/TextureImage.h"
#include "textures/TextureNative.h"

#include <QLabel>

#include <exception>

void MainWindow::showTexture(const AssetBlock& block)
{
    try {
        const QImage image = textureToImage(block.data);
        previewImage = image;
        fitPreviewImage();
        preview.footerLabel->setText(QStringLiteral("%1 × %2 px    •    %3 bytes    •    PC D3D%4")
                                         .arg(image.width())
                                         .arg(image.height())
                                         .arg(block.data.size())
                                         .arg(nativePlatform(block.data)));
    } catch (const std::exception& error) {
        previewImage = QImage();
        preview.previewLabel->clear();
        preview.previewLabel->setText(errorMessage(error));
    }
}
