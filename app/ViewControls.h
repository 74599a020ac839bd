#pragma once

#include "app/ModelBar.h"

class QObject;
class View;

// Wires the model bar's camera and scene controls straight to view; none of them can fail.
void connectViewControls(QObject* context, const ModelBar& bar, View* view);
