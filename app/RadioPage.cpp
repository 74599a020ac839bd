#include "app/MainWindow.h"

#include "app/Adf.h"

#include <QLabel>

void MainWindow::showRadio(int index)
{
    const QString& kind = document.currentKind;
    const QByteArray bytes = readEntryData(document.archive, index);
    loadAudio(audio, kind == QLatin1String("adf") ? decodeAdf(bytes) : bytes);
    preview.previewLabel->setText(QStringLiteral("VICE CITY   /   RADIO\n\n") + document.archive.entries.at(index).name);
    player.playerBar->show();
    preview.footerLabel->setText(QStringLiteral("Save as… converts ") + kind.toUpper() + QStringLiteral(" to ")
                                 + (kind == QLatin1String("adf") ? QStringLiteral("MP3") : QStringLiteral("ADF")));
}
