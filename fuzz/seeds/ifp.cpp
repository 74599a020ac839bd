/*
 * Builds the fuzz_ifp corpus: an ANPK package of two clips, two ANP3 packages and a bare clip
 * body. The objects vary in key tag, bone id and key layout, and one ANP3 object has no keys at
 * all.
 */
#include "Seeds.h"

#include "support/IfpFixtures.h"

namespace {

AnpkKey key(float w, float time)
{
    AnpkKey k;
    k.z = 0.3f;
    k.w = w;
    k.tx = 0.5f;
    k.time = time;
    return k;
}

QByteArray clip()
{
    AnpkObject root;
    root.name = "Root";
    root.boneId = 0;
    root.keyTag = "KRT0";
    // Time rises from 0 to 0.5 to 1 while w drops to 0 in the middle key only.
    root.keys = {key(0.9f, 0.0f), key(0.0f, 0.5f), key(0.9f, 1.0f)};
    AnpkObject pelvis;
    pelvis.name = "Pelvis";
    pelvis.keys = {key(0.0f, 0.0f)};
    AnpkObject scaled;
    scaled.keyTag = "KRTS";
    scaled.boneId = 2;
    scaled.keys = {key(1.0f, 0.25f)};
    // Nothing is set here, so the clip also carries an object made of the struct's defaults.
    AnpkObject empty;
    return dganBody({root, pelvis, scaled, empty});
}

const bool registered = registerSeeds({"fuzz_ifp", [] {
    const Anp3Animation compressed = anp3Animation(
        "anim", true,
        {anp3Object("bone", 3, 1, {anp3Key3(0, 0, 0, 4096, 0), anp3Key3(0, 2896, 0, 2896, 30)}),
         anp3Object("bone", 4, 1, {anp3Key4(0, 0, 0, 4096, 0, 1024, 0, -512)}), anp3Object("bone", 3, 1, {})});
    const Anp3Animation plain = anp3Animation(
        "anim", false,
        {anp3Object("bone", 1, 1, {anp3Key1(0, 0, 0, 1, 0)}),
         anp3Object("bone", 2, 1, {anp3Key2(0.5f, 0.5f, 0.5f, 0.5f, 1, 0, 2, 3)})});
    return QList<QByteArray>{
        anpkFile("ped", {{"walk", clip()}, {"idle", clip()}}),
        anp3File("ped", {compressed, plain}),
        anp3File("sa", {compressed}) + QByteArray(16, '\0'),
        clip(),
    };
}});

} // namespace
