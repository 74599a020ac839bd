/*
 * Builds the controls for aligning a model to a reference, as a column with a label on top, one
 * row of settings ending in the clear button, and the transfer button below. It creates and places
 * the widgets and hands back pointers to them.
 */
#include "app/AlignmentPanel.h"

#include "app/WidgetFactory.h"
#include "rig/ModelSession.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace {

QSpinBox* makeAngleSpin(const QString& word)
{
    // Whole degrees from -90 to 90, with the word shown inside the box in place of a separate
    // label.
    auto* spin = new QSpinBox;
    spin->setRange(-90, 90);
    spin->setValue(0);
    spin->setPrefix(word + QLatin1Char(' '));
    spin->setSuffix(QStringLiteral("°"));
    return spin;
}

} // namespace

AlignmentPanel buildAlignmentPanel(const ModelActions& actions)
{
    AlignmentPanel panel;
    QVBoxLayout* layout = nullptr;
    panel.alignPanel = makeColumn(layout, true);
    panel.alignPanel->hide();
    panel.alignLabel = makeLabel(QString());
    layout->addWidget(panel.alignLabel);
    auto* row = new QHBoxLayout;
    layout->addLayout(row);
    panel.autoCheck = new QCheckBox(QStringLiteral("Auto"));
    // Starts from the default of AlignmentSettings, so that default is kept in one place.
    panel.autoCheck->setChecked(AlignmentSettings().automatic);
    row->addWidget(panel.autoCheck);
    panel.matchHeightCheck = new QCheckBox(QStringLiteral("Match height"));
    panel.matchHeightCheck->setToolTip(
        QStringLiteral("Scale the posed model uniformly using neck-to-foot height. Also applies to OBJ export."));
    row->addWidget(panel.matchHeightCheck);
    panel.armsSpin = makeAngleSpin(QStringLiteral("Arms"));
    row->addWidget(panel.armsSpin);
    panel.legsSpin = makeAngleSpin(QStringLiteral("Legs"));
    row->addWidget(panel.legsSpin);
    panel.clearButton = addActionButton(row, actions.clearReference);
    panel.transferButton = addActionButton(layout, actions.transfer);
    panel.transferButton->setObjectName(QStringLiteral("primary"));
    return panel;
}
