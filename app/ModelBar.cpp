/*
 * Lays out the model bar from top to bottom: name, variant list, a row of model tools, a row of
 * view controls and the alignment panel handed in. Buttons for model tools are made from the
 * page's actions, while the view controls are plain widgets that the caller connects through the
 * returned struct. clearReference and transfer get no button here.
 */
#include "app/ModelBar.h"

#include "app/WidgetFactory.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

ModelBar buildModelBar(QWidget* alignPanel, const ModelActions& actions)
{
    ModelBar bar;
    // makeColumn sets this pointer to the new column's layout, so it must run before anything is
    // added.
    QVBoxLayout* layout = nullptr;
    bar.modelBar = makeColumn(layout, true);
    bar.modelBar->hide();
    bar.modelLabel = makeLabel(QStringLiteral("No model selected"));
    layout->addWidget(bar.modelLabel);
    bar.variantCombo = new QComboBox;
    // Stays hidden until ModelPage loads a file with at least two variants.
    bar.variantCombo->hide();
    layout->addWidget(bar.variantCombo);
    auto* row = new QHBoxLayout;
    layout->addLayout(row);
    bar.chooseModelButton = addActionButton(row, actions.chooseModel);
    bar.bonesCheck = new QCheckBox(QStringLiteral("Bones"));
    row->addWidget(bar.bonesCheck);
    bar.objButton = addActionButton(row, actions.exportObj);
    bar.gltfButton = addActionButton(row, actions.exportGltf);
    bar.weightsButton = addActionButton(row, actions.weights);
    bar.alignButton = addActionButton(row, actions.align);
    auto* viewRow = new QHBoxLayout;
    layout->addLayout(viewRow);
    bar.resetViewButton = addButton(viewRow, QStringLiteral("Reset view"));
    bar.resetViewButton->setToolTip(
        QStringLiteral("Back to the fitted front view (Home). Middle drag or Shift + drag pans."));
    bar.floorCheck = new QCheckBox(QStringLiteral("Floor"));
    viewRow->addWidget(bar.floorCheck);
    bar.texturesCheck = new QCheckBox(QStringLiteral("Textures"));
    bar.texturesCheck->setEnabled(false);
    viewRow->addWidget(bar.texturesCheck);
    bar.texturesButton = addButton(viewRow, QStringLiteral("Textures…"));
    bar.partsButton = addButton(viewRow, QStringLiteral("Parts…"));
    bar.partsList = new QListWidget(bar.modelBar);
    // As a popup the list is a window of its own and is kept out of the layout; its parent still
    // deletes it with the bar.
    bar.partsList->setWindowFlags(Qt::Popup);
    viewRow->addStretch();
    layout->addWidget(alignPanel);
    return bar;
}
