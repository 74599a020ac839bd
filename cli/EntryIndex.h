#pragma once

#include "archive/ImgArchive.h"

#include <QHash>
#include <QList>
#include <QString>

// An archive's entries by case-folded name, made once per command: looking up every name a
// command is given stays one pass over the entries instead of one pass per name.
class EntryIndex {
public:
    explicit EntryIndex(const ImgArchive& archive);
    // Indices of the entries with this name, ignoring case, in archive order.
    QList<qsizetype> find(const QString& name) const;
    // Records an entry appended to the archive at index.
    void add(const QString& name, qsizetype index);

private:
    QHash<QString, QList<qsizetype>> byName;
};
