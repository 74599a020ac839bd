/*
 * Pairs a filter line with a list and keeps hidden rows out of the selection. Typing runs
 * applyFilter directly; code that refills a list calls keepFiltered, because new items start out
 * visible whatever the filter line says.
 */
#include "app/FilteredList.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QListWidget>

FilteredList addFilteredList(QBoxLayout* layout, const QString& placeholder)
{
    FilteredList pair;
    pair.filter = new QLineEdit;
    pair.filter->setClearButtonEnabled(true);
    pair.filter->setPlaceholderText(placeholder);
    pair.list = new QListWidget;
    pair.list->setUniformItemSizes(true);
    pair.list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(pair.filter);
    layout->addWidget(pair.list);
    // The lambda takes the list pointer by value, as pair is gone once this function returns. With
    // list as context, the connection ends when the list is destroyed.
    QListWidget* list = pair.list;
    QObject::connect(pair.filter, &QLineEdit::textChanged, list,
                     [list](const QString& text) { applyFilter(list, text); });
    return pair;
}

void applyFilter(QListWidget* list, const QString& text)
{
    // Empty text is contained in every string, so clearing the filter shows all rows again.
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem* item = list->item(row);
        const bool hidden = !item->text().contains(text, Qt::CaseInsensitive);
        item->setHidden(hidden);
        // Extract acts on the selection: a row the user cannot see is not part of it.
        if (hidden)
            item->setSelected(false);
    }
    if (list->currentItem() && list->currentItem()->isHidden()) {
        list->clearSelection();
        list->setCurrentRow(-1);
    }
}

int keepFiltered(QListWidget* list, const QString& text, int row)
{
    applyFilter(list, text);
    // A row outside the list, such as -1, has no item and gives -1.
    const QListWidgetItem* item = list->item(row);
    return item && !item->isHidden() ? row : -1;
}
