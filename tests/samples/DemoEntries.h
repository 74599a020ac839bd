#pragma once

#include "archive/ImgArchive.h"

// The in-memory bytes of the demo entry with that name; empty when there is none.
inline QByteArray entryData(const QList<ImgEntry>& entries, const QString& name)
{
    for (const ImgEntry& e : entries)
        if (e.name == name)
            return e.data;
    return {};
}
