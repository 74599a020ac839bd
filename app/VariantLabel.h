#pragma once

#include "models/Model.h"

#include <QString>

// The variant chooser's item for clump number (from 1): "Variant 2 • body • 3,317 vertices •
// RW 3.4", with the name of the first atomic's frame and its geometry's vertex count (left out
// when the clump has no atomic, the name also when that frame has none) and the library
// version of the clump's own stamp.
QString variantLabel(int number, const Model& variant);
