#pragma once

#include "renderware/BlockList.h"

struct ByteCursor;

// Converts a San Andreas ANP3 body (the bytes after the tag and body size) clip by clip into
// ANPK DGAN bodies, so every animation package is edited and written as ANPK.
BlockList readAnp3(ByteCursor& cursor);
