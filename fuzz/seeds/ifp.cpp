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
    root.keys = {key(0.9f, 0.0f), key(0.0f, 0.5f), key(0.9f, 1.0f)};
    AnpkObject pelvis;
    pelvis.name = "Pelvis";
    pelvis.keys = {key(0.0f, 0.0f)};
    AnpkObject scaled;
    scaled.keyTag = "KRTS";
    scaled.boneId = 2;
    scaled.keys = {key(1.0f, 0.25f)};
    AnpkObject empty;
    return dganBody({root, pelvis, scaled, empty});
}

Anp3Object object(std::uint32_t type, QList<QByteArray> keys)
{
    Anp3Object o;
    o.frameType = type;
    o.boneId = 1;
    o.keys = std::move(keys);
    return o;
}

const bool registered = registerSeeds({"fuzz_ifp", [] {
    Anp3Animation compressed;
    compressed.compressed = 1;
    compressed.objects = {object(3, {anp3Key3(0, 0, 0, 4096, 0), anp3Key3(0, 2896, 0, 2896, 30)}),
                          object(4, {anp3Key4(0, 0, 0, 4096, 0, 1024, 0, -512)}), object(3, {})};
    Anp3Animation plain;
    plain.objects = {object(1, {anp3Key1(0, 0, 0, 1, 0)}), object(2, {anp3Key2(0.5f, 0.5f, 0.5f, 0.5f, 1, 0, 2, 3)})};
    return QList<QByteArray>{
        anpkFile("ped", {{"walk", clip()}, {"idle", clip()}}),
        anp3File("ped", {compressed, plain}),
        anp3File("sa", {compressed}) + QByteArray(16, '\0'),
        clip(),
    };
}});

} // namespace
