#pragma once

#include "renderware/BlockList.h"

struct ByteCursor;

// Converts a San Andreas ANP3 body (the bytes after the tag and body size) clip by clip into
// ANPK DGAN bodies, so every animation package is edited and written as ANPK. The package's
// name field and each animation's record are kept as stored, so that writing ANP3 again can
// give them back unchanged.
BlockList readAnp3(ByteCursor& cursor);

// One animation record (header, objects and their keys) at the cursor, converted.
AssetBlock readAnp3Animation(ByteCursor& cursor);
