#pragma once

#include "renderware/BlockList.h"

namespace demo {

// A Vice City texture dictionary without textures, for the demo's dictionaries to fill.
BlockList emptyViceCityDictionary();

} // namespace demo
