/*
 * Connects the bar's button and check boxes to the view until context is destroyed. The lambdas
 * hold a bare pointer, so view must live as long as the connections can fire.
 */
#include "app/ViewControls.h"

#include "preview/View.h"

#include <QCheckBox>
#include <QPushButton>

void connectViewControls(QObject* context, const ModelBar& bar, View* view)
{
    QObject::connect(bar.resetViewButton, &QPushButton::clicked, context, [view] { view->resetCamera(); });
    QObject::connect(bar.floorCheck, &QCheckBox::toggled, context, [view](bool checked) {
        view->showFloor = checked;
        view->update();
    });
    QObject::connect(bar.texturesCheck, &QCheckBox::toggled, context, [view](bool checked) {
        view->showTextures = checked;
        view->update();
    });
}
