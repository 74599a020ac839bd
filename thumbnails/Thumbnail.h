#pragma once

#include "textures/raster.h"
#include "thumbnails/ComTypes.h"

// The raster scaled so its longer side is cx (at most 1024), aspect kept, as a top-down 32-bit
// DIB section of premultiplied 0xAARRGGBB pixels, each the box average of the source pixels it
// covers. Null when the section cannot be created.
HBITMAP scaleToThumbnail(const DecodedRaster& raster, UINT cx);
