#include "app/ModelBar.h"

#include "app/WidgetFactory.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

ModelBar buildModelBar(QWidget* alignPanel)
{
    ModelBar bar;
    QVBoxLayout* layout = nullptr;
    bar.modelBar = makeColumn(layout, true);
    bar.modelBar->hide();
    bar.modelLabel = makeLabel(QStringLiteral("No model selected"));
    layout->addWidget(bar.modelLabel);
    bar.variantCombo = new QComboBox;
    bar.variantCombo->hide();
    layout->addWidget(bar.variantCombo);
    auto* row = new QHBoxLayout;
    layout->addLayout(row);
    bar.chooseModelButton = addButton(row, QStringLiteral("Choose DFF…"));
    bar.bonesCheck = new QCheckBox(QStringLiteral("Bones"));
    row->addWidget(bar.bonesCheck);
    bar.objButton = addButton(row, QStringLiteral("OBJ…"));
    bar.gltfButton = addButton(row, QStringLiteral("glTF…"));
    bar.weightsButton = addButton(row, QStringLiteral("Weights…"));
    bar.weightsButton->setToolTip(QStringLiteral(
        "Choose a donor to copy compatible weights or preview a San Andreas to Vice City rig transfer."));
    bar.alignButton = addButton(row, QStringLiteral("Align…"));
    layout->addWidget(alignPanel);
    return bar;
}
