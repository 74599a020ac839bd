// The model page's "Parts…" list: every atomic of the shown variant by its frame name, with a
// check box that shows or hides it.
#include "app/ModelPage.h"

#include "models/ModelParts.h"

#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>

// Row number is the only link between list and session: fillPartsList adds one row per atomic in
// order, so row n is part n. Sorting or filtering the list would toggle the wrong part.
void ModelPage::connectPartsList()
{
    connect(modelBar.partsButton, &QPushButton::clicked, this, [this] { showPartsList(); });
    connect(modelBar.partsList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        shown.setPartShown(modelBar.partsList->row(item), item->checkState() == Qt::Checked);
        redraw();
    });
}

void ModelPage::fillPartsList()
{
    const Model& variant = shown.model();
    // setFlags and setCheckState both emit itemChanged. Unblocked, setFlags would reach the
    // handler while the item still reads as unchecked, storing the part as hidden before its state
    // is read below.
    const QSignalBlocker quiet(modelBar.partsList);
    modelBar.partsList->clear();
    for (qsizetype a = 0; a < variant.atomics.size(); ++a) {
        auto* item = new QListWidgetItem(partName(variant, a), modelBar.partsList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // A part the session has no entry for counts as shown.
        item->setCheckState(shown.shownParts().value(a, true) ? Qt::Checked : Qt::Unchecked);
    }
    const bool several = variant.atomics.size() > 1;
    modelBar.partsButton->setEnabled(several);
    modelBar.partsButton->setToolTip(several ? QStringLiteral("Show or hide parts: damaged and low-detail parts start hidden")
                                             : QStringLiteral("This model has a single part"));
    modelBar.partsList->hide();
}

void ModelPage::showPartsList()
{
    QListWidget* list = modelBar.partsList;
    const int rows = std::min(list->count(), MaxPartsListRows);
    list->resize(std::max(list->sizeHintForColumn(0) + 2 * list->frameWidth() + 24, modelBar.partsButton->width()),
                 rows * list->sizeHintForRow(0) + 2 * list->frameWidth());
    // These are screen coordinates, so they put the list under the button only while it is a
    // window of its own.
    list->move(modelBar.partsButton->mapToGlobal(QPoint(0, modelBar.partsButton->height())));
    list->show();
}
