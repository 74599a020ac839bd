#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// A seed source registers the corpus of one fuzz target (the folder name is the target's name).
struct SeedSet {
    QString target;
    std::function<QList<QByteArray>()> make;
};

bool registerSeeds(SeedSet set);
