#include "app/ModelBar.h"

#include "app/WidgetFactory.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

ModelBar buildModelBar(QWidget* alignPanel, const ModelActions& actions)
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
    bar.chooseModelButton = addActionButton(row, actions.chooseModel);
    bar.bonesCheck = new QCheckBox(QStringLiteral("Bones"));
    row->addWidget(bar.bonesCheck);
    bar.objButton = addActionButton(row, actions.exportObj);
    bar.weightsButton = addActionButton(row, actions.weights);
    bar.alignButton = addActionButton(row, actions.align);
    layout->addWidget(alignPanel);
    return bar;
}
