/*
 * Shows a searchable list in a modal dialog and turns the picked row back into data.
 * chooseFromList asks through Dialogs rather than creating a ListChooser itself, and the answer is
 * a row of the names passed in. chooseArchiveEntry builds on it: it collects the archive's entries
 * with one suffix, asks for a row, maps that row to the entry's index in the archive and reads its
 * bytes.
 */
#include "app/ListChooser.h"

#include "app/Dialogs.h"
#include "app/FilteredList.h"
#include "renderware/Require.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

ListChooser::ListChooser(QWidget* parent, const QStringList& names, const QString& title)
    : QDialog(parent)
{
    setWindowTitle(title);
    resize(400, 500);
    auto* layout = new QVBoxLayout(this);
    const FilteredList lists = addFilteredList(layout, QStringLiteral("Search by name"));
    filter = lists.filter;
    list = lists.list;
    list->addItems(names);
    list->setCurrentRow(0);
    auto* buttons = new QDialogButtonBox;
    chooseButton = buttons->addButton(QStringLiteral("Choose"), QDialogButtonBox::AcceptRole);
    chooseButton->setDefault(true); // Enter in the search line takes the match
    cancelButton = buttons->addButton(QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    connect(chooseButton, &QPushButton::clicked, this, &ListChooser::choose);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(list, &QListWidget::itemDoubleClicked, this, &ListChooser::choose);
    // Runs after the filter: the first visible match stays selected, ready for Enter.
    connect(filter, &QLineEdit::textChanged, this, [this] {
        if (list->currentItem() && !list->currentItem()->isHidden())
            return;
        // With no visible match the loop changes nothing: the hidden item stays current, and
        // choose() then ignores Enter.
        for (int row = 0; row < list->count(); ++row) {
            if (!list->item(row)->isHidden()) {
                list->setCurrentRow(row);
                return;
            }
        }
    });
}

void ListChooser::choose()
{
    const QListWidgetItem* item = list->currentItem();
    if (item && !item->isHidden())
        accept();
}

int chooseFromList(Dialogs& dialogs, QWidget* parent, const QStringList& names, const QString& title)
{
    require(!names.isEmpty(), QStringLiteral("No matching entries"));
    return dialogs.chooseRow(parent, names, title);
}

ChosenEntry chooseArchiveEntry(Dialogs& dialogs, QWidget* parent, const ImgArchive& archive, const QString& suffix)
{
    QStringList names;
    // Runs parallel to names, because a row counts matches and not archive entries: for a.txd,
    // b.dff, c.dff and suffix "dff" it holds 1 and 2, so row 1 reads entry 2.
    QList<qsizetype> indices;
    for (qsizetype i = 0; i < archive.entries.size(); ++i) {
        if (QFileInfo(archive.entries[i].name).suffix().toLower() == suffix) {
            names.append(archive.entries[i].name);
            indices.append(i);
        }
    }
    const int row = chooseFromList(dialogs, parent, names, QStringLiteral("Choose a ") + suffix.toUpper());
    if (row < 0 || row >= indices.size())
        return {};
    return {readEntryData(archive, indices[row]), names[row]};
}
