/*
 * Stored indices are positions in the archive's entry list, so removing or reordering entries
 * makes them stale; appended ones must be passed to add.
 */
#include "cli/EntryIndex.h"

EntryIndex::EntryIndex(const ImgArchive& archive)
{
    byName.reserve(archive.entries.size());
    for (qsizetype i = 0; i < archive.entries.size(); ++i)
        add(archive.entries[i].name, i);
}

QList<qsizetype> EntryIndex::find(const QString& name) const
{
    return byName.value(name.toCaseFolded());
}

void EntryIndex::add(const QString& name, qsizetype index)
{
    byName[name.toCaseFolded()].append(index);
}
