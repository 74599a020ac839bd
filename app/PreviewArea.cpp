#include "app/PreviewArea.h"

#include "app/WidgetFactory.h"
#include "preview/View.h"

#include <QBoxLayout>
#include <QLabel>
#include <QStackedWidget>

PreviewArea buildPreviewArea(QWidget* modelBar, View* view, QWidget* playerBar)
{
    PreviewArea area;
    QVBoxLayout* layout = nullptr;
    area.previewPane = makeColumn(layout);
    area.infoLabel = makeLabel(QStringLiteral("Open or drop an IMG, TXD, IFP, DFF, ADF or MP3"));
    layout->addWidget(area.infoLabel);
    layout->addWidget(modelBar);

    area.previewStack = new QStackedWidget;
    area.previewLabel = makeLabel(QStringLiteral("VICE CITY\n\nOpen a file to begin     Ctrl + O"));
    area.previewLabel->setAlignment(Qt::AlignCenter);
    area.previewLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    area.previewLabel->setStyleSheet(QStringLiteral("background:#111823;color:#adc1d8;font-size:13pt"));
    area.previewStack->addWidget(area.previewLabel);
    area.view = view;
    area.previewStack->addWidget(area.view);
    layout->addWidget(area.previewStack, 1);

    layout->addWidget(playerBar);
    area.footerLabel = makeLabel(QString());
    layout->addWidget(area.footerLabel);
    return area;
}
