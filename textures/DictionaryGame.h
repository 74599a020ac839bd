#pragma once

#include "renderware/BlockList.h"

// True when a texture dictionary was made for San Andreas (Direct3D 9) rather than Vice City:
// a newer library stamp or device id 2 on the dictionary, or else the first native that says
// so by its platform or stamp. Always false for an animation package.
bool isSanAndreasDictionary(const BlockList& list);
