#pragma once

#include "models/ModelFile.h"

#include <QByteArray>
#include <QList>

// Every top-level clump of a DFF file in file order (at least one).
QList<Model> readModelVariants(const QByteArray& bytes);
