/*
 * Reads the whole DFF file but hands on its clumps alone.
 */
#include "models/ModelVariants.h"

QList<Model> readModelVariants(const QByteArray& bytes)
{
    return readModelFile(bytes).clumps;
}
