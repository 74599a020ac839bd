#include "cli/Command.h"

#include "animations/AnimationClip.h"
#include "cli/CommonOptions.h"
#include "cli/Console.h"
#include "cli/InputFile.h"
#include "cli/OutputFolder.h"
#include "cli/PackageInput.h"
#include "models/ModelVariants.h"
#include "models/ObjExport.h"
#include "models/Pose.h"
#include "renderware/ChunkFraming.h"
#include "renderware/Require.h"
#include "rig/ModelSession.h"
#include "rig/VcTransfer.h"

#include <QFileInfo>
#include <QJsonArray>

#include <cmath>

namespace {

// The window's San Andreas test: the file's first chunk is stamped RW 3.6.
bool isSanAndreasDff(const QByteArray& bytes)
{
    return bytes.size() >= 12 && dffVersionStamp(bytes) == saVersionStamp;
}

QList<Model> readVariants(const InputFile& input)
{
    return concerning(input.label, [&] { return readModelVariants(input.bytes); });
}

QJsonObject describe(const Model& model)
{
    QJsonArray frames;
    for (const Frame& frame : model.frames) {
        QJsonObject item{{"name", frame.name}, {"parent", frame.parent}};
        if (frame.boneId >= 0)
            item.insert("tag", frame.boneId);
        frames.append(item);
    }
    QJsonArray bones;
    for (qsizetype bone = 0; bone < model.boneFrames.size(); ++bone) {
        const Frame& frame = model.frames[model.boneFrames[bone]];
        bones.append(QJsonObject{{"index", int(bone)}, {"frame", model.boneFrames[bone]}, {"name", frame.name}, {"tag", frame.boneId}});
    }
    QJsonArray geometries;
    for (const Geometry& geometry : model.geometries)
        geometries.append(QJsonObject{{"frame", geometry.frameIndex},
                                      {"vertices", int(geometry.positions.size())},
                                      {"triangles", int(geometry.triangles.size())},
                                      {"skinned", !geometry.skinVertices.isEmpty()},
                                      {"skinBones", int(geometry.inverseBindMatrices.size())}});
    return {{"frames", frames}, {"bones", bones}, {"geometries", geometries}};
}

void info(const Arguments& args)
{
    const InputFile input = readInput(args.positional[0]);
    const QList<Model> variants = readVariants(input);
    const bool sanAndreas = isSanAndreasDff(input.bytes);
    if (args.has(JsonOption.name)) {
        QJsonArray list;
        for (const Model& model : variants)
            list.append(describe(model));
        printJson({{"file", input.label}, {"sanAndreas", sanAndreas}, {"variants", list}});
        return;
    }
    printLine(QStringLiteral("%1: %2 variants%3")
                  .arg(input.label, QString::number(variants.size()), sanAndreas ? QStringLiteral(", SA / RW 3.6") : QString()));
    for (qsizetype v = 0; v < variants.size(); ++v) {
        const Model& model = variants[v];
        printLine(QStringLiteral("Variant %1: %2 frames, %3 meshes, %4 skin bones")
                      .arg(v + 1).arg(model.frames.size()).arg(model.geometries.size()).arg(model.boneFrames.size()));
        for (qsizetype bone = 0; bone < model.boneFrames.size(); ++bone) {
            const Frame& frame = model.frames[model.boneFrames[bone]];
            printLine(QStringLiteral("  bone %1 ").arg(bone, 2) + frame.name.leftJustified(24)
                      + QStringLiteral(" tag %1").arg(frame.boneId));
        }
        for (qsizetype g = 0; g < model.geometries.size(); ++g) {
            const Geometry& geometry = model.geometries[g];
            printLine(QStringLiteral("  mesh %1 on frame %2: %3 vertices, %4 triangles%5")
                          .arg(g).arg(geometry.frameIndex).arg(geometry.positions.size()).arg(geometry.triangles.size())
                          .arg(geometry.skinVertices.isEmpty()
                                   ? QString()
                                   : QStringLiteral(", skinned to %1 bones").arg(geometry.inverseBindMatrices.size())));
        }
    }
}

double numberOption(const Arguments& args, const QString& name, double fallback, double lowest, double highest)
{
    if (!args.has(name))
        return fallback;
    bool ok = false;
    const double value = args.value(name).toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < lowest || value > highest)
        throw UsageError(QStringLiteral("option %1 needs a number from %2 to %3").arg(name).arg(lowest).arg(highest));
    return value;
}

int wholeNumberOption(const Arguments& args, const QString& name, int fallback, int lowest, int highest)
{
    if (!args.has(name))
        return fallback;
    bool ok = false;
    const int value = args.value(name).toInt(&ok);
    if (!ok || value < lowest || value > highest)
        throw UsageError(QStringLiteral("option %1 needs a whole number from %2 to %3").arg(name).arg(lowest).arg(highest));
    return value;
}

// PACKAGE:CLIP, where PACKAGE may itself be ARCHIVE.img:ENTRY; clip names never hold a colon.
AnimationClip readClipArgument(const QString& argument)
{
    const qsizetype colon = argument.lastIndexOf(QLatin1Char(':'));
    // ARCHIVE.img:ENTRY alone names the package and leaves the clip out.
    if (colon <= 0 || colon == argument.size() - 1
        || argument.left(colon).endsWith(QLatin1String(".img"), Qt::CaseInsensitive))
        throw UsageError(QStringLiteral("--clip needs PACKAGE.ifp:CLIP"));
    const InputFile input = readInput(argument.left(colon));
    const QString clipName = argument.mid(colon + 1);
    const BlockList package = readAnimationPackage(input);
    return concerning(input.label, [&] {
        for (const AssetBlock& block : package.blocks)
            if (block.name.compare(clipName, Qt::CaseInsensitive) == 0)
                return readClip(block.data);
        fail(QStringLiteral("No clip named ") + clipName);
    });
}

void obj(const Arguments& args)
{
    const QString out = requiredValue(args, OutputOption.name);
    const int variant = wholeNumberOption(args, QStringLiteral("--variant"), 1, 1, MaxModelVariants) - 1;
    if (args.has(QStringLiteral("--time")) && !args.has(QStringLiteral("--clip")))
        throw UsageError(QStringLiteral("--time needs --clip"));
    const float time = float(numberOption(args, QStringLiteral("--time"), 0, 0, 1e6));

    const InputFile input = readInput(args.positional[0]);
    const QList<Model> variants = readVariants(input);
    concerning(input.label, [&] {
        require(!variants[0].geometries.isEmpty(), QStringLiteral("This DFF contains no geometry."));
        require(variant < variants.size(), QStringLiteral("No variant %1: the file holds %2").arg(variant + 1).arg(variants.size()));
        require(!variants[variant].geometries.isEmpty(), QStringLiteral("Choose a model first"));
    });
    // Posed as the window poses the model it shows.
    ModelSession session;
    session.setVariants(variants);
    session.showVariant(variant);
    if (args.has(QStringLiteral("--clip"))) {
        session.setClip(readClipArgument(args.value(QStringLiteral("--clip"))));
        session.setTime(time);
    }
    const Model& model = session.model();
    const QByteArray text = exportObj(model, session.currentPose());
    refuseExisting(out, args.has(ForceOption.name));
    writeOutputFile(out, text);
    printLine(QStringLiteral("%1: %2 meshes").arg(out, QString::number(model.geometries.size())));
}

void transfer(const Arguments& args)
{
    const QString out = requiredValue(args, OutputOption.name);
    const float arms = float(numberOption(args, QStringLiteral("--arms"), 0, -90, 90));
    const float legs = float(numberOption(args, QStringLiteral("--legs"), 0, -90, 90));
    const bool matchHeight = args.has(QStringLiteral("--match-height"));
    // The rig tools' outputs are experimental: an existing file is never replaced.
    if (QFileInfo::exists(out))
        failAbout(out, QStringLiteral("Choose a new filename for the VC character"));

    const InputFile sourceInput = readInput(args.positional[0]);
    const InputFile referenceInput = readInput(args.positional[1]);
    const Model source = concerning(sourceInput.label, [&] {
        const Model model = readModelVariants(sourceInput.bytes).first();
        require(!model.geometries.isEmpty(), QStringLiteral("This DFF contains no geometry."));
        return model;
    });
    const Model reference = concerning(referenceInput.label, [&] { return readModel(referenceInput.bytes); });

    // The window's orange reference: loaded (both rigged, the reference with a mesh, aligned at
    // the defaults), then set to the alignment asked for.
    const QString pair = sourceInput.label + QStringLiteral(" → ") + referenceInput.label;
    ModelSession session;
    session.setVariants({source});
    concerning(pair, [&] {
        session.setReference(reference);
        session.setAlignment({arms, legs, true, matchHeight});
    });
    const QByteArray bytes =
        concerning(pair, [&] { return transferToVc(session.model(), referenceInput.bytes, session.currentPose()); });
    writeOutputFile(out, bytes);
    printLine(aboutFile(out, QStringLiteral("Saved 24-bone DFF • Test with VC ped.ifp using Choose DFF… • Convert the source TXD separately.")));
}

} // namespace

QList<Command> dffCommands()
{
    return {
        {"dff", "info", "FILE [--json]", "Describe a model: variants, frames, bones with tags, meshes, skin",
         "--json  one JSON document: {\"file\": name, \"sanAndreas\": bool (first chunk stamped RW 3.6),\n"
         "        \"variants\": [{\"frames\": [{\"name\", \"parent\": index or -1, \"tag\" (HAnim id, when set)}],\n"
         "        \"bones\": [{\"index\", \"frame\", \"name\", \"tag\"}],\n"
         "        \"geometries\": [{\"frame\", \"vertices\", \"triangles\", \"skinned\": bool, \"skinBones\"}]}, ...]}",
         {JsonOption}, 1, 1, info},
        {"dff", "obj", "FILE -o OUT.obj [--variant N] [--clip PACKAGE.ifp:CLIP [--time T]] [--force]",
         "Export a model's meshes as Wavefront OBJ, at rest or posed by a clip",
         "--variant N  the Nth clump of the file, counted from 1 as the window lists them (default 1)\n"
         "--clip PACKAGE.ifp:CLIP  pose with this clip (PACKAGE may be ARCHIVE.img:ENTRY; names ignore case)\n"
         "--time T     seconds into the clip (default 0)\n"
         "--force      replace an existing OUT.obj",
         {OutputOption, {"--variant", true}, {"--clip", true}, {"--time", true}, ForceOption}, 1, 1, obj},
        {"transfer", "", "SOURCE_SA.dff REFERENCE_VC.dff -o OUT.dff [--match-height] [--arms DEG] [--legs DEG]",
         "Rebuild a San Andreas character on a Vice City reference's 24-bone rig",
         "The source is aligned to the reference as the window aligns it (limbs matched automatically,\n"
         "then turned by --arms and --legs degrees, -90 to 90; --match-height scales it to the\n"
         "reference's neck-to-foot height), re-weighted, written, read back and proved: the topology,\n"
         "the bind pose and a bend of every limb joint. OUT.dff must not exist yet.",
         {OutputOption, {"--match-height"}, {"--arms", true}, {"--legs", true}}, 2, 2, transfer},
    };
}
