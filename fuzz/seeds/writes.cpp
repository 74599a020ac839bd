/*
 * Registers seeds for the targets that write data and read it back, plus fuzz_anp3 and the image
 * import. Small builders make the clips, ANP3 packages and dictionary, and the lambdas put in
 * front of them whatever control bytes the target expects. The ANP3 packages are shared by three
 * targets, so a change to them alters all three corpora.
 */
#include "Seeds.h"

#include "support/ByteBuilder.h"
#include "support/IfpFixtures.h"
#include "support/TxdFixtures.h"

// Seeds of the write-then-read targets; their input layouts are described in each target.
namespace {

QByteArray clip(const QByteArray& bone)
{
    AnpkObject root;
    root.name = bone;
    root.boneId = 0;
    root.keyTag = "KRT0";
    AnpkKey first;
    first.tx = 0.5f;
    // Copied once tx is set, so both keys have tx 0.5 and differ in time and z.
    AnpkKey second = first;
    second.time = 0.5f;
    second.z = 0.3f;
    root.keys = {first, second};
    AnpkObject plain;
    plain.keys = {AnpkKey{}};
    return dganBody({root, plain});
}

QList<QByteArray> anp3Files()
{
    const Anp3Animation packed = anp3Animation(
        "anim", true,
        {anp3Object("bone", 3, 3, {anp3Key3(0, 0, 0, 4096, 0), anp3Key3(0, 2896, 0, 2896, 30)}),
         anp3Object("bone", 4, 3, {anp3Key4(0, 0, 0, 4096, 0, 1024, 0, -512)})});
    const Anp3Animation plain = anp3Animation(
        "anim", false,
        {anp3Object("bone", 1, 3, {anp3Key1(0, 0, 0, 1, 0)}),
         anp3Object("bone", 2, 3, {anp3Key2(0.5f, 0.5f, 0.5f, 0.5f, 1, 0, 2, 3)})});
    return {anp3File("ped", {packed, plain}), anp3File("one", {plain})};
}

QByteArray dictionary()
{
    NativeFields vc;
    NativeFields sa;
    sa.platform = 9;
    sa.name = "sa_texture";
    return dictionaryChunk({textureNativeChunk(vc), textureNativeChunk(sa)});
}

const bool img = registerSeeds({"fuzz_img_write", [] {
    return QList<QByteArray>{
        ByteBuilder().u8(0).u8(5).ascii("a.txd").u16(3).ascii("abc").u8(4).ascii("b.df").u16(0).build(),
        ByteBuilder().u8(1).u8(23).ascii("abcdefghijklmnopqrstuvwx").u16(2049).bytes(QByteArray(2049, 'z')).build(),
    };
}});

const bool ifp = registerSeeds({"fuzz_ifp_write", [] {
    QList<QByteArray> seeds = {anpkFile("ped", {{"walk", clip("Root")}, {"idle", clip("Pelvis")}}),
                               anpkFile("empty", {})};
    seeds += anp3Files();
    return seeds;
}});

const bool anp3 = registerSeeds({"fuzz_anp3", [] {
    QList<QByteArray> seeds;
    // Cuts the four-byte ANP3 signature, so these seeds begin with what follows it.
    for (const QByteArray& file : anp3Files())
        seeds.append(file.mid(4));
    return seeds;
}});

// One byte choosing the packing, then the package.
const bool anp3Write = registerSeeds({"fuzz_anp3_write", [] {
    QList<QByteArray> seeds;
    // One ANPK and two ANP3 packages, each under packing values 0, 1 and 2, give nine seeds.
    const QList<QByteArray> packages = QList<QByteArray>{anpkFile("ped", {{"walk", clip("Root")}, {"idle", clip("Pelvis")}})} + anp3Files();
    for (char packing = 0; packing < 3; ++packing)
        for (const QByteArray& package : packages)
            seeds.append(QByteArray(1, packing) + package);
    return seeds;
}});

const bool image = registerSeeds({"fuzz_image_import", [] {
    return QList<QByteArray>{
        ByteBuilder().u8(0).u8(3).u8(2).bytes(QByteArray("\x10\x20\x30\x40\xff\x00\x80\x7f", 8)).build(),
        ByteBuilder().u8(0x86).u8(15).u8(0).bytes(QByteArray("\x01\x02\x03", 3)).build(),
    };
}});

// A length byte, the new name, then the dictionary. The second name has 34 characters, more than
// the 32-byte name field of a texture native.
const bool rename = registerSeeds({"fuzz_dictionary_rename", [] {
    return QList<QByteArray>{
        ByteBuilder().u8(7).ascii("new_one").bytes(dictionary()).build(),
        ByteBuilder().u8(34).ascii("abcdefghijklmnopqrstuvwxyz01234567").bytes(dictionary()).build(),
    };
}});

} // namespace
