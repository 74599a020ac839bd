#pragma once

#include "renderware/ChunkFraming.h"

#include <QList>

#include <cstdint>
#include <optional>

// A plugin list (the body of an Extension chunk), each plugin kept as read.
struct Extension {
    std::uint32_t stamp = 0;
    QList<Chunk> plugins;
};

// An Extension chunk at the cursor: its type is checked ("Unexpected RenderWare chunk") and
// its body must be whole plugin chunks.
Extension readExtension(ByteCursor& cursor);
// The Extension at the cursor when there is one whose body is whole plugin chunks; else none,
// the cursor left where it was.
std::optional<Extension> readOptionalExtension(ByteCursor& cursor);
void appendExtension(QByteArray& out, const Extension& extension);
void appendExtension(QByteArray& out, const std::optional<Extension>& extension);
