#pragma once

#include "cli/InputFile.h"
#include "renderware/BlockList.h"

// The input split into its blocks; failures, and a package of the other kind, name the input.
BlockList readAnimationPackage(const InputFile& input);
BlockList readDictionary(const InputFile& input);
