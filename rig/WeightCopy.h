#pragma once

#include "models/Model.h"

#include <QByteArray>

// The destination DFF's bytes with every vertex's skin bone indices and weights replaced by
// those of the donor's nearest vertex (stored bind positions), rewritten in place; a used-bone
// table, where the skin has one, is rebuilt. Both models hold one skinned geometry with the
// same bones in the same order.
QByteArray copyWeights(const Model& destination, const QByteArray& destinationBytes, const Model& donor);
