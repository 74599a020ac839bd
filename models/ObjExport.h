#pragma once

#include "models/Model.h"
#include "models/Pose.h"

#include <QByteArray>

// Wavefront OBJ text of every geometry posed by pose: "v" lines in %g with 6 significant digits
// and a decimal point whatever the locale, "f" lines numbered 1-based across all geometries.
QByteArray exportObj(const Model& model, const Pose& pose);
