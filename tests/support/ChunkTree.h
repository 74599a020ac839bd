#pragma once

#include <QByteArray>
#include <QString>

// Walks a DFF file as a RenderWare chunk tree by the layout tables (which chunk types hold
// child chunks, which hold plain data) and checks that every size field covers exactly its
// body, children filling their parent to the byte and the file being one clump. Returns an
// empty string when well formed, else where it is not.
QString chunkTreeFault(const QByteArray& file);
