#pragma once

#include "renderware/BlockList.h"

// A TXD, ANPK or ANP3 file split into its blocks, chosen by the first four bytes; ANP3 is
// converted to ANPK clips. Raises the user's message on bad input.
BlockList splitPackage(const QByteArray& bytes);
// A TXD rebuilt around its blocks, or an ANPK written from the clips.
QByteArray serialisePackage(const BlockList& list);
// Renames in place; for a texture also the name field inside the native's bytes.
void renameBlock(BlockList& list, int index, const QString& name);
