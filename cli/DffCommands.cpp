/*
 * Reads RenderWare model files to list their contents, draw them, export them as OBJ or glTF,
 * write them back, or rebuild a character on another rig. dffCommands at the end ties each handler
 * to its option specs and argument counts. The handlers that write a file convert everything in
 * memory first and write last, so an input that cannot be read or converted leaves no output. A
 * wrong call throws UsageError; many other failures are raised inside concerning, which puts the
 * file's label in front of the message.
 */
#include "cli/Command.h"

#include "animations/AnimationClip.h"
#include "cli/CommonOptions.h"
#include "cli/Console.h"
#include "cli/InputFile.h"
#include "cli/OutputFolder.h"
#include "cli/PackageInput.h"
#include "archive/AssetFile.h"
#include "archive/ModelDictionary.h"
#include "models/GltfExport.h"
#include "models/ModelFile.h"
#include "models/ModelVariants.h"
#include "models/ObjExport.h"
#include "models/Pose.h"
#include "renderware/ChunkFraming.h"
#include "renderware/Require.h"
#include "rig/ModelSession.h"
#include "rig/VcTransfer.h"
#include "scene/ModelPicture.h"
#include "scene/TextureLookup.h"
#include "textures/PngWriting.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

#include <cmath>

namespace {

QList<Model> readVariants(const InputFile& input)
{
    return concerning(input.label, [&] { return readModelVariants(input.bytes); });
}

// The variants, refused with the window's messages unless variant (counted from 0) is there to
// be shown.
QList<Model> readVariantsShowing(const InputFile& input, int variant)
{
    const QList<Model> variants = readVariants(input);
    // The order of the checks matters: the range test has to pass before variants[variant] is
    // indexed. variants[0] is looked at first and with no size test, so readModelVariants has to
    // return at least one model or throw. A file whose first variant has no geometry is refused
    // whichever variant was asked for.
    concerning(input.label, [&] {
        require(!variants[0].geometries.isEmpty(), QStringLiteral("This DFF contains no geometry."));
        // variant counts from 0 and the message from 1. With two variants, --variant 3 arrives
        // here as 2, the test 2 < 2 fails, and the message reads "No variant 3: the file holds 2".
        require(variant < variants.size(), QStringLiteral("No variant %1: the file holds %2").arg(variant + 1).arg(variants.size()));
        require(!variants[variant].geometries.isEmpty(), QStringLiteral("Choose a model first"));
    });
    return variants;
}

const OptionSpec MaterialsOption{QStringLiteral("--materials")};

QJsonArray colourJson(const Rgba& colour)
{
    return {colour.red, colour.green, colour.blue, colour.alpha};
}

QJsonObject materialJson(const Material& material)
{
    QJsonObject item{{"colour", colourJson(material.colour)}};
    if (material.texture)
        item.insert("texture", QJsonObject{{"name", material.texture->name},
                                           {"mask", material.texture->mask},
                                           {"filter", int(material.texture->filter())},
                                           {"addressU", int(material.texture->addressU())},
                                           {"addressV", int(material.texture->addressV())}});
    return item;
}

// Builds the keys that --materials adds to a geometry, as an object of their own that describe
// merges in. "prelit" and "normals" only tell whether the geometry has such data.
QJsonObject surfaceJson(const Geometry& geometry)
{
    QJsonArray materials;
    for (const Material& material : geometry.materials.materials)
        materials.append(materialJson(material));
    return {{"uvSets", int(geometry.uvSets.size())},
            {"prelit", !geometry.prelitColours.isEmpty()},
            {"normals", !geometry.normals.isEmpty()},
            {"materials", materials}};
}

QString materialLine(qsizetype index, const Material& material)
{
    const Rgba& c = material.colour;
    QString line = QStringLiteral("    material %1: colour %2 %3 %4 %5").arg(index).arg(c.red).arg(c.green).arg(c.blue).arg(c.alpha);
    if (!material.texture)
        return line + QStringLiteral(", untextured");
    const Texture& texture = *material.texture;
    line += QStringLiteral(", texture ") + texture.name;
    if (!texture.mask.isEmpty())
        line += QStringLiteral(", mask ") + texture.mask;
    return line + QStringLiteral(", filter %1, addressing %2 %3").arg(texture.filter()).arg(texture.addressU()).arg(texture.addressV());
}

// Builds the JSON of one variant. The entries of boneFrames are indices into model.frames, so a
// bone borrows its name and tag from its frame: if boneFrames[2] is 7, bone 2 is written with
// "frame" 7 and the name of frames[7].
QJsonObject describe(const Model& model, bool materials)
{
    QJsonArray frames;
    for (const Frame& frame : model.frames) {
        QJsonObject item{{"name", frame.name}, {"parent", frame.parent}};
        // A negative boneId marks a frame without a tag, and the key is then left out. The bones
        // below write theirs without this test.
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
    for (const Geometry& geometry : model.geometries) {
        QJsonObject item{{"frame", geometry.frameIndex},
                         {"vertices", int(geometry.positions.size())},
                         {"triangles", int(geometry.triangles.size())},
                         {"skinned", !geometry.skinVertices.isEmpty()},
                         {"skinBones", int(geometry.inverseBindMatrices.size())}};
        if (materials) {
            const QJsonObject surface = surfaceJson(geometry);
            // Adds the surface keys beside the ones already set. insert replaces a value under an
            // equal key, so a key added to surfaceJson must differ from "frame", "vertices",
            // "triangles", "skinned" and "skinBones".
            for (auto at = surface.begin(); at != surface.end(); ++at)
                item.insert(at.key(), at.value());
        }
        geometries.append(item);
    }
    return {{"frames", frames}, {"bones", bones}, {"geometries", geometries}};
}

void info(const Arguments& args)
{
    const InputFile input = readInput(args.positional[0]);
    const QList<Model> variants = readVariants(input);
    const bool sanAndreas = isSanAndreasStamped(input.bytes);
    const bool materials = args.has(MaterialsOption.name);
    if (args.has(JsonOption.name)) {
        QJsonArray list;
        for (const Model& model : variants)
            list.append(describe(model, materials));
        printJson({{"file", input.label}, {"sanAndreas", sanAndreas}, {"variants", list}});
        return;
    }
    // The three strings go into one arg call, which fills all placeholders in a single pass. With
    // chained calls, a label holding "%2" would have the variant count written into it.
    printLine(QStringLiteral("%1: %2 variants%3")
                  .arg(input.label, QString::number(variants.size()), sanAndreas ? QStringLiteral(", SA / RW 3.6") : QString()));
    for (qsizetype v = 0; v < variants.size(); ++v) {
        const Model& model = variants[v];
        printLine(QStringLiteral("Variant %1: %2 frames, %3 meshes, %4 skin bones")
                      .arg(v + 1).arg(model.frames.size()).arg(model.geometries.size()).arg(model.boneFrames.size()));
        for (qsizetype bone = 0; bone < model.boneFrames.size(); ++bone) {
            const Frame& frame = model.frames[model.boneFrames[bone]];
            // Each arg call works on its own literal alone, so a percent sign in a frame name is
            // never taken for a placeholder. Names are padded to 24 characters to line up the
            // tags; a longer name is kept whole.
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
            if (!materials)
                continue;
            printLine(QStringLiteral("    %1 UV sets, %2, %3")
                          .arg(geometry.uvSets.size())
                          .arg(geometry.prelitColours.isEmpty() ? QStringLiteral("not prelit") : QStringLiteral("prelit"))
                          .arg(geometry.normals.isEmpty() ? QStringLiteral("no normals") : QStringLiteral("normals")));
            for (qsizetype m = 0; m < geometry.materials.materials.size(); ++m)
                printLine(materialLine(m, geometry.materials.materials[m]));
        }
    }
}

// Reads an option as a number between lowest and highest, both included. When the option is
// absent, the fallback is returned as it is, without the range test.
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

// The whole-number twin of numberOption. toInt refuses "1.5" and numbers too large for an int
// through ok, so these end in the same message as a number out of range.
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
    // The last colon is the one before the clip, so "a.img:ped.ifp:walk" gives "a.img:ped.ifp" and
    // "walk". An index of -1 or 0 means no colon or no package, and a colon at the end means no
    // clip. All of these are usage errors raised before a file is opened.
    const qsizetype colon = argument.lastIndexOf(QLatin1Char(':'));
    // ARCHIVE.img:ENTRY alone names the package and leaves the clip out.
    if (colon <= 0 || colon == argument.size() - 1
        || argument.left(colon).endsWith(QLatin1String(".img"), Qt::CaseInsensitive))
        throw UsageError(QStringLiteral("--clip needs PACKAGE.ifp:CLIP"));
    const InputFile input = readInput(argument.left(colon));
    const QString clipName = argument.mid(colon + 1);
    const BlockList package = readAnimationPackage(input);
    // Names are compared without regard to case and the first match is returned. The search runs
    // inside concerning so that a clip that is not there, or cannot be read, is reported with the
    // package's label.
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
    // The time is handed to the session only together with a clip, so --time alone would be
    // ignored in silence; it is refused instead.
    if (args.has(QStringLiteral("--time")) && !args.has(QStringLiteral("--clip")))
        throw UsageError(QStringLiteral("--time needs --clip"));
    const float time = float(numberOption(args, QStringLiteral("--time"), 0, 0, 1e6));

    const InputFile input = readInput(args.positional[0]);
    const QList<Model> variants = readVariantsShowing(input, variant);
    // Posed as the window poses the model it shows.
    ModelSession session;
    // The session is filled step by step: the variants, the one to show, then the clip and the
    // time within it. currentPose is asked for after that, so the export sees all of these
    // settings; without --clip the last two steps are left out.
    session.setVariants(variants);
    session.showVariant(variant);
    if (args.has(QStringLiteral("--clip"))) {
        session.setClip(readClipArgument(args.value(QStringLiteral("--clip"))));
        session.setTime(time);
    }
    const Model& model = session.model();
    const QByteArray text = exportObj(model, session.currentPose());
    // Asked only once the export has succeeded, so a bad input is reported ahead of an output that
    // already exists.
    refuseExisting(out, args.has(ForceOption.name));
    writeOutputFile(out, text);
    printLine(QStringLiteral("%1: %2 meshes").arg(out, QString::number(model.geometries.size())));
}

// The clips of one --clips value: PACKAGE.ifp (every clip) or PACKAGE.ifp:CLIP, where PACKAGE
// may be ARCHIVE.img:ENTRY.
QList<GltfClip> readClipsArgument(const QString& argument)
{
    QString package = argument;
    QString clipName;
    const qsizetype colon = argument.lastIndexOf(QLatin1Char(':'));
    // An argument stands for a whole package when it is an existing file (a path may itself hold a
    // colon), ends in .ifp, has no colon after its first character, or is a bare archive entry. So
    // "a.img:ped.ifp" is whole by its ending and "a.img:anim" by the .img before its colon, while
    // "a.img:ped.ifp:walk" is split at the last colon into the package and the clip "walk".
    const bool wholePackage = QFileInfo::exists(argument) || argument.endsWith(QLatin1String(".ifp"), Qt::CaseInsensitive)
                              || colon <= 0 || argument.left(colon).endsWith(QLatin1String(".img"), Qt::CaseInsensitive);
    if (!wholePackage) {
        package = argument.left(colon);
        clipName = argument.mid(colon + 1);
    }
    const InputFile input = readInput(package);
    const BlockList blocks = readAnimationPackage(input);
    // The loop does not stop at the first match as readClipArgument does: names that differ only
    // in case are all collected. A clip that cannot be read ends the command, with its own name
    // added to the package's label.
    QList<GltfClip> clips;
    for (const AssetBlock& block : blocks.blocks)
        if (clipName.isEmpty() || block.name.compare(clipName, Qt::CaseInsensitive) == 0)
            clips.append({block.name, concerning(input.label + QLatin1Char(':') + block.name, [&] { return readClip(block.data); })});
    // Only a clip asked for by name has to exist. A package without clips gives an empty list and
    // no error.
    if (clips.isEmpty() && !clipName.isEmpty())
        failAbout(input.label, QStringLiteral("No clip named ") + clipName);
    return clips;
}

// The dictionary named by --txd, else the model's own (same base name in the same archive, or
// beside the file); none when there is no such dictionary.
QList<AssetBlock> readModelTextures(const Arguments& args, const InputFile& model)
{
    // The branches below leave a string for readInput, a path or ARCHIVE:ENTRY, so a dictionary is
    // read in one way wherever it was found. An absent option reads as empty here, and so does
    // "--txd=", which therefore also starts the search.
    QString argument = args.value(QStringLiteral("--txd"));
    if (argument.isEmpty() && !model.archivePath.isEmpty()) {
        const ImgArchive archive = concerning(model.archivePath, [&] { return readImgArchive(model.archivePath); });
        const qsizetype entry = findModelDictionary(archive, model.fileName);
        if (entry >= 0)
            argument = model.archivePath + QLatin1Char(':') + archive.entries[entry].name;
    } else if (argument.isEmpty()) {
        argument = findModelDictionaryFile(model.path);
    }
    // Finding no dictionary is not a failure: the model is exported with an empty texture list.
    if (argument.isEmpty())
        return {};
    return readDictionary(readInput(argument)).blocks;
}

QJsonObject describe(const GltfSummary& summary, const QStringList& files)
{
    QJsonArray meshes;
    for (const GltfMeshInfo& mesh : summary.meshes)
        meshes.append(QJsonObject{{"node", mesh.node},
                                  {"vertices", mesh.vertices},
                                  {"triangles", mesh.triangles},
                                  {"primitives", mesh.primitives},
                                  {"skinned", mesh.skinned}});
    QJsonArray animations;
    for (const GltfAnimationInfo& animation : summary.animations)
        animations.append(QJsonObject{
            {"name", animation.name}, {"duration", double(animation.duration)}, {"channels", animation.channels}});
    return {{"files", QJsonArray::fromStringList(files)},
            {"nodes", QJsonArray::fromStringList(summary.nodes)},
            {"meshes", meshes},
            {"joints", QJsonArray::fromStringList(summary.joints)},
            {"animations", animations},
            {"textures", QJsonArray::fromStringList(summary.textures)},
            {"notes", QJsonArray::fromStringList(summary.notes)}};
}

void gltf(const Arguments& args)
{
    const QString out = requiredValue(args, OutputOption.name);
    const int variant = wholeNumberOption(args, QStringLiteral("--variant"), 1, 1, MaxModelVariants) - 1;

    const InputFile input = readInput(args.positional[0]);
    const QList<Model> variants = readVariantsShowing(input, variant);
    const QList<AssetBlock> textures = readModelTextures(args, input);
    QList<GltfClip> clips;
    // Values are taken in the order given on the command line, and the clips of one package follow
    // those of the one before. Naming a package twice reads it twice and adds its clips again.
    for (const QString& argument : args.values(QStringLiteral("--clips")))
        clips.append(readClipsArgument(argument));

    const GltfOutput exported = concerning(input.label, [&] { return exportGltf(variants[variant], textures, clips, out); });
    const QDir folder = QFileInfo(out).dir();
    QList<QPair<QString, QByteArray>> files;
    QStringList paths;
    for (const GltfFile& file : exported.files) {
        // The first exported file takes the path exactly as typed after -o; the others go into the
        // same folder under their own names. With -o out/ped.gltf, a second file named ped.bin
        // becomes out/ped.bin.
        const QString path = file.name == exported.files.first().name ? out : folder.filePath(file.name);
        // The whole set is checked in this loop, before the first byte is written. Without
        // --force, one existing file therefore stops the export with none of the others replaced.
        refuseExisting(path, args.has(ForceOption.name));
        files.append({path, file.bytes});
        paths.append(path);
    }
    concerning(out, [&] { writeAssetFiles(files); });

    const GltfSummary& summary = exported.summary;
    if (args.has(JsonOption.name)) {
        printJson(describe(summary, paths));
        return;
    }
    printLine(QStringLiteral("%1: %2 nodes, %3 meshes, %4 joints, %5 animations, %6 textures")
                  .arg(out)
                  .arg(summary.nodes.size())
                  .arg(summary.meshes.size())
                  .arg(summary.joints.size())
                  .arg(summary.animations.size())
                  .arg(summary.textures.size()));
    for (const QString& note : summary.notes)
        printLine(QStringLiteral("  ") + note);
}

void render(const Arguments& args)
{
    const QString out = requiredValue(args, OutputOption.name);
    // Idle or contradictory options are refused before any file is read: --time has no meaning
    // without a clip, and --txd names what --no-textures would drop.
    if (args.has(QStringLiteral("--time")) && !args.has(QStringLiteral("--clip")))
        throw UsageError(QStringLiteral("--time needs --clip"));
    if (args.has(QStringLiteral("--txd")) && args.has(QStringLiteral("--no-textures")))
        throw UsageError(QStringLiteral("--txd and --no-textures exclude each other"));
    PictureOptions options;
    const int side = wholeNumberOption(args, QStringLiteral("--size"), 512, 16, 4096);
    options.size = QSize(side, side);
    // Yaw and pitch are assigned only when given, so the defaults of PictureOptions stay in force
    // otherwise. The fallback 0 in these two calls is never used, since has was tested first.
    if (args.has(QStringLiteral("--yaw")))
        options.yaw = float(numberOption(args, QStringLiteral("--yaw"), 0, -3600, 3600));
    if (args.has(QStringLiteral("--pitch")))
        options.pitch = float(numberOption(args, QStringLiteral("--pitch"), 0, -90, 90));
    options.time = float(numberOption(args, QStringLiteral("--time"), 0, 0, 1e6));

    const InputFile input = readInput(args.positional[0]);
    const QList<Model> variants = readVariants(input);
    // Only the first variant is drawn, so only its geometry is checked; later variants may be
    // empty.
    concerning(input.label, [&] {
        require(!variants[0].geometries.isEmpty(), QStringLiteral("This DFF contains no geometry."));
    });
    if (args.has(QStringLiteral("--clip")))
        options.clip = readClipArgument(args.value(QStringLiteral("--clip")));

    // The window's lookup: the dictionary of the same base name beside the model.
    FoundDictionary dictionary;
    // Three cases: --txd reads the named dictionary, neither option searches for one by the
    // model's name, and --no-textures leaves dictionary empty. Whatever the case, empty bytes mean
    // an untextured picture below.
    if (args.has(QStringLiteral("--txd"))) {
        const InputFile txd = readInput(args.value(QStringLiteral("--txd")));
        dictionary = {txd.fileName, txd.bytes};
    } else if (!args.has(QStringLiteral("--no-textures"))) {
        dictionary = input.archivePath.isEmpty() ? findFileDictionary(input.path)
                                                 : findEntryDictionary(readImgArchive(input.archivePath), input.fileName);
    }
    // Declared outside the if because options keeps a pointer to it. It has to live until
    // renderModelPicture has returned; inside the block the pointer would dangle.
    SceneTextures textures;
    if (!dictionary.bytes.isEmpty()) {
        textures = concerning(dictionary.name, [&] { return readSceneTextures(dictionary.bytes); });
        options.textures = &textures;
    }
    const QByteArray png = pngBytes(renderModelPicture(variants[0], options));
    refuseExisting(out, args.has(ForceOption.name));
    writeOutputFile(out, png);
    QString line = QStringLiteral("%1: %2 x %2").arg(out, QString::number(side));
    if (options.textures) {
        const QStringList names = modelTextureNames(variants[0]);
        // contains yields a bool that adds 0 or 1, so a model that names three textures, two of
        // them in the dictionary, prints "2 of 3 textures".
        qsizetype found = 0;
        for (const QString& name : names)
            found += textures.contains(name);
        line += QStringLiteral(", %1 of %2 textures from %3")
                    .arg(QString::number(found), QString::number(names.size()), dictionary.name);
    } else {
        line += QStringLiteral(", untextured");
    }
    printLine(line);
}

// Reads the file as a ModelFile, not as a list of variants, and writes it back from that. A result
// that differs is only reported: the command still ends normally, and OUT is written either way.
void rewrite(const Arguments& args)
{
    const QString out = requiredValue(args, OutputOption.name);
    const InputFile input = readInput(args.positional[0]);
    const ModelFile file = concerning(input.label, [&] { return readModelFile(input.bytes); });
    const QByteArray bytes = writeModelFile(file);
    refuseExisting(out, args.has(ForceOption.name));
    writeOutputFile(out, bytes);
    printLine(QStringLiteral("%1: %2 variants, %3 bytes, %4")
                  .arg(out, QString::number(file.clumps.size()), QString::number(bytes.size()),
                       bytes == input.bytes ? QStringLiteral("identical to the input")
                                            : QStringLiteral("different from the input")));
}

// Aligns the source to the reference in a session, transfers it and writes the result. The
// existence test stands ahead of reading the models, so nothing is computed for a name that is
// already taken.
void transfer(const Arguments& args)
{
    const QString out = requiredValue(args, OutputOption.name);
    const float arms = float(numberOption(args, QStringLiteral("--arms"), 0, -90, 90));
    const float legs = float(numberOption(args, QStringLiteral("--legs"), 0, -90, 90));
    const bool matchHeight = args.has(QStringLiteral("--match-height"));
    const bool rebuildBind = args.has(QStringLiteral("--rebuild-reference-bind"));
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
    // Read as a model for the checks and the alignment; the raw bytes stay in referenceInput
    // because transferToVc takes those.
    const Model reference = concerning(referenceInput.label, [&] { return readModel(referenceInput.bytes); });

    // The window's orange reference: loaded (both rigged, the reference with a mesh, aligned at
    // the defaults), then set to the alignment asked for.
    const QString pair = sourceInput.label + QStringLiteral(" → ") + referenceInput.label;
    ModelSession session;
    session.setVariants({source});
    // From here on a failure may lie in either model or in how they fit, so both labels stand in
    // front of the message.
    concerning(pair, [&] {
        session.setReference(reference);
        // The window's checks when a reference is chosen, on the matrices the transfer will use.
        Model checked = reference;
        // checked is a copy, so the rebuilt matrices reach checkReference alone and leave
        // reference and the session as they were. geometries[0] is touched only after setReference
        // has accepted the model. The same flag goes to transferToVc below, so the check and the
        // transfer go by the same choice.
        if (rebuildBind)
            checked.geometries[0].inverseBindMatrices = inverseBindsFromSkeleton(checked);
        checkReference(source, checked);
        // Has to happen before currentPose is read below; otherwise --arms, --legs and
        // --match-height would not affect the result.
        session.setAlignment({arms, legs, true, matchHeight});
    });
    const QByteArray bytes = concerning(
        pair, [&] { return transferToVc(session.model(), referenceInput.bytes, session.currentPose(), rebuildBind); });
    writeOutputFile(out, bytes);
    printLine(aboutFile(out, transferSummary(rebuildBind)));
}

} // namespace

// Handlers index args.positional directly, so the minimum count in an entry must cover the highest
// index its handler reads: transfer reads positional[1] and declares 2. Options must be declared
// here under the names the handlers look up, since parseArguments refuses any other. The fourth
// field of --clips makes it repeatable, which fills the list that gltf gets from args.values.
QList<Command> dffCommands()
{
    return {
        {"dff", "info", "FILE [--materials] [--json]", "Describe a model: variants, frames, bones with tags, meshes, skin",
         "--materials  also each mesh's UV set count, prelit colours, normals and materials (colour as\n"
         "             red, green, blue, alpha; texture and mask names; filter and U, V addressing)\n"
         "--json  one JSON document: {\"file\": name, \"sanAndreas\": bool (first chunk stamped RW 3.6),\n"
         "        \"variants\": [{\"frames\": [{\"name\", \"parent\": index or -1, \"tag\" (HAnim id, when set)}],\n"
         "        \"bones\": [{\"index\", \"frame\", \"name\", \"tag\"}],\n"
         "        \"geometries\": [{\"frame\", \"vertices\", \"triangles\", \"skinned\": bool, \"skinBones\"}]}, ...]};\n"
         "        with --materials each geometry also has \"uvSets\", \"prelit\": bool, \"normals\": bool and\n"
         "        \"materials\": [{\"colour\": [r, g, b, a], \"texture\" (when textured): {\"name\", \"mask\",\n"
         "        \"filter\", \"addressU\", \"addressV\"}}]",
         {MaterialsOption, JsonOption}, 1, 1, info},
        {"dff", "render", "MODEL -o OUT.png [--txd TXD] [--clip PACKAGE.ifp:CLIP --time T] [--yaw DEG --pitch DEG] [--size N] [--no-textures] [--force]",
         "Draw a model's first variant as the window's preview does, into a PNG",
         "The picture is framed on the model, transparent around it, seen from its front unless\n"
         "--yaw and --pitch (degrees, pitch -90 to 90) say otherwise.\n"
         "--txd TXD    the textures (a file or ARCHIVE.img:ENTRY); by default the dictionary of the\n"
         "             model's base name beside it (the archive's entry, or NAME.txd beside the file)\n"
         "--no-textures  flat shades only, as without a dictionary\n"
         "--clip PACKAGE.ifp:CLIP  pose with this clip; --time T seconds into it (default 0)\n"
         "--size N     N x N pixels, 16 to 4096 (default 512)\n"
         "--force      replace an existing OUT.png",
         {OutputOption, {"--txd", true}, {"--clip", true}, {"--time", true}, {"--yaw", true}, {"--pitch", true},
          {"--size", true}, {"--no-textures"}, ForceOption},
         1, 1, render},
        {"dff", "rewrite", "MODEL -o OUT.dff [--force]", "Read every variant of a model and write the file back from what was read",
         "Every chunk is written from the model as read, with every size computed anew; an unedited\n"
         "file comes back byte for byte, which the last line reports.\n"
         "--force  replace an existing OUT.dff",
         {OutputOption, ForceOption}, 1, 1, rewrite},
        {"dff", "obj", "FILE -o OUT.obj [--variant N] [--clip PACKAGE.ifp:CLIP [--time T]] [--force]",
         "Export a model's meshes as Wavefront OBJ, at rest or posed by a clip",
         "--variant N  the Nth clump of the file, counted from 1 as the window lists them (default 1)\n"
         "--clip PACKAGE.ifp:CLIP  pose with this clip (PACKAGE may be ARCHIVE.img:ENTRY; names ignore case)\n"
         "--time T     seconds into the clip (default 0)\n"
         "--force      replace an existing OUT.obj",
         {OutputOption, {"--variant", true}, {"--clip", true}, {"--time", true}, ForceOption}, 1, 1, obj},
        {"dff", "gltf", "FILE -o OUT.glb [--txd TXD] [--clips PACKAGE.ifp[:CLIP]]... [--variant N] [--json] [--force]",
         "Export a model with its textures, skeleton, skin and clips as glTF 2.0",
         "-o OUT.glb   one binary glTF; a name ending in .gltf writes OUT.gltf, OUT.bin and one PNG per texture\n"
         "--txd TXD    the textures (default: the model's base name with .txd, in its archive or beside it)\n"
         "--clips PACKAGE.ifp[:CLIP]  every clip of the package, or one; repeatable. Clips that match no\n"
         "             bone of the model are skipped and noted\n"
         "--variant N  the Nth clump of the file, counted from 1 (default 1)\n"
         "--force      replace existing output files\n"
         "--json       one JSON document: {\"files\": [paths], \"nodes\": [names, the axis root first],\n"
         "             \"meshes\": [{\"node\", \"vertices\", \"triangles\", \"primitives\", \"skinned\"}],\n"
         "             \"joints\": [bone frame names], \"animations\": [{\"name\", \"duration\" (s), \"channels\"}],\n"
         "             \"textures\": [names], \"notes\": [what was left out]}",
         {OutputOption, {"--txd", true}, {"--clips", true, QString(), true}, {"--variant", true}, JsonOption, ForceOption},
         1, 1, gltf},
        {"transfer", "", "SOURCE_SA.dff REFERENCE_VC.dff -o OUT.dff [--match-height] [--arms DEG] [--legs DEG] [--rebuild-reference-bind]",
         "Rebuild a San Andreas character on a Vice City reference's 24-bone rig",
         "The source is aligned to the reference as the window aligns it (limbs matched automatically,\n"
         "then turned by --arms and --legs degrees, -90 to 90; --match-height scales it to the\n"
         "reference's neck-to-foot height), re-weighted, written, read back and proved: the topology,\n"
         "the bind pose and a bend of every limb joint. OUT.dff must not exist yet.\n"
         "--rebuild-reference-bind  use inverse bind matrices computed from the reference's bind pose,\n"
         "             for a reference whose own do not match its skeleton",
         {OutputOption, {"--match-height"}, {"--arms", true}, {"--legs", true}, {"--rebuild-reference-bind"}}, 2, 2,
         transfer},
    };
}
