#pragma once

#include "textures/raster.h"
#include "thumbnails/ComTypes.h"

// Decodes level 0 of a dictionary's first texture, reading only the dictionary's head and
// that texture's native struct from the stream's start. Throws std::runtime_error.
DecodedRaster readFirstTexture(IStream* stream);
