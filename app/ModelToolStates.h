#pragma once

#include "models/Model.h"

#include <QString>

// Whether a model tool can work on what the model page shows, with its tooltip: what it does
// when it can, why not when it cannot.
struct ToolState {
    bool enabled = false;
    QString tip;
};

// "Align…": the shown model must be a humanoid with HAnim bones and every tag the alignment
// and the transfer look up.
ToolState alignState(const Model& shown);

// "Weights…": a single-mesh skinned model, the only model of its file, with no orange
// reference shown (the transfer route uses the reference instead).
ToolState weightsState(const Model& shown, qsizetype variantCount, bool referenceShown);
