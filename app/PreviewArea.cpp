/*
 * Assembles the right pane from top to bottom: name, model bar, page stack, player bar and footer.
 * The model bar, view and player bar come from the caller and are only placed here, while the
 * labels, stack and text view are created here.
 */
#include "app/PreviewArea.h"

#include "app/WidgetFactory.h"
#include "preview/View.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>

PreviewArea buildPreviewArea(QWidget* modelBar, View* view, QWidget* playerBar)
{
    PreviewArea area;
    QVBoxLayout* layout = nullptr;
    area.previewPane = makeColumn(layout);
    area.infoLabel = makeLabel(QStringLiteral("Open or drop an IMG, TXD, IFP, DFF, ADF or MP3"));
    layout->addWidget(area.infoLabel);
    layout->addWidget(modelBar);

    // The order of the addWidget calls sets the page indexes and must match PreviewPage, whose
    // values are cast straight to an index.
    area.previewStack = new QStackedWidget;
    area.previewLabel = makeLabel(QStringLiteral("VICE CITY\n\nOpen a file to begin     Ctrl + O"));
    area.previewLabel->setAlignment(Qt::AlignCenter);
    // With its size hint ignored, a large image or long message cannot force the pane to grow.
    area.previewLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    area.previewLabel->setStyleSheet(QStringLiteral("background:#111823;color:#adc1d8;font-size:13pt"));
    area.previewStack->addWidget(area.previewLabel);
    area.view = view;
    area.previewStack->addWidget(area.view);
    area.textView = new QPlainTextEdit;
    area.textView->setReadOnly(true);
    area.textView->setUndoRedoEnabled(false);
    // The games' data files are tables of columns: lines stay whole, scrolled sideways.
    area.textView->setLineWrapMode(QPlainTextEdit::NoWrap);
    area.textView->setStyleSheet(QStringLiteral(
        "QPlainTextEdit{background:#111823;color:#dfe8f3;border:none;font:10pt \"Consolas\",\"DejaVu Sans Mono\",monospace}"));
    area.previewStack->addWidget(area.textView);
    // Only the stack stretches, so it takes the spare height.
    layout->addWidget(area.previewStack, 1);

    layout->addWidget(playerBar);
    area.footerLabel = makeLabel(QString());
    layout->addWidget(area.footerLabel);
    return area;
}
