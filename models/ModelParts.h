#pragma once

#include "models/Model.h"

#include <QList>
#include <QString>

// A model's parts are its atomics, each known by the name of the frame it hangs from.

// The frame name of atomic (an index into model.atomics), or "frame N" for an unnamed frame.
QString partName(const Model& model, qsizetype atomic);

// Damaged panels (_dam) and the lower levels of detail (_vlo, _l1, _l2, _lo) lie on top of the
// parts they stand in for; the games draw them only when needed. Compared ignoring case.
bool hiddenByDefault(const QString& frameName);

// Per atomic of model, whether it is drawn until the user says otherwise. A model whose every
// part the rule would hide keeps them all: hiding everything would show nothing.
QList<bool> defaultShownParts(const Model& model);
