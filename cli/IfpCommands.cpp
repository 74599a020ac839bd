#include "cli/Command.h"

#include "animations/AnimationClip.h"
#include "archive/Package.h"
#include "cli/CommonOptions.h"
#include "cli/Console.h"
#include "cli/InputFile.h"
#include "cli/OutputFolder.h"
#include "cli/PackageInput.h"

#include <QJsonArray>

namespace {

void list(const Arguments& args)
{
    const InputFile input = readInput(args.positional[0]);
    const BlockList package = readAnimationPackage(input);
    const QString layout = input.bytes.startsWith("ANP3") ? QStringLiteral("ANP3") : QStringLiteral("ANPK");
    QJsonArray clips;
    QStringList lines;
    for (const AssetBlock& block : package.blocks) {
        try {
            const AnimationClip clip = readClip(block.data);
            clips.append(QJsonObject{{"name", block.name},
                                     {"tracks", int(clip.tracks.size())},
                                     {"duration", double(clip.duration)},
                                     {"skippedEndpointKeys", clip.skippedEndpointKeys}});
            lines.append(QStringLiteral("%1 %2 tracks %3 s").arg(block.name, -24).arg(clip.tracks.size(), 3)
                             .arg(clip.duration, 0, 'f', 3));
        } catch (const std::exception& error) {
            clips.append(QJsonObject{{"name", block.name}, {"error", QString::fromUtf8(error.what())}});
            lines.append(QStringLiteral("%1 %2").arg(block.name, -24).arg(QString::fromUtf8(error.what())));
        }
    }
    if (args.has(JsonOption.name)) {
        printJson({{"file", input.label}, {"layout", layout}, {"name", package.name}, {"clips", clips}});
        return;
    }
    printLine(QStringLiteral("%1: %2 package %3, %4 clips").arg(input.label, layout, package.name).arg(package.blocks.size()));
    for (const QString& line : lines)
        printLine(line);
}

void convert(const Arguments& args)
{
    const InputFile input = readInput(args.positional[0]);
    const QString out = requiredValue(args, OutputOption.name);
    const BlockList package = readAnimationPackage(input);
    const QByteArray bytes = concerning(input.label, [&] { return serialisePackage(package); });
    refuseExisting(out, args.has(ForceOption.name));
    writeOutputFile(out, bytes);
    printLine(QStringLiteral("%1: ANPK package %2, %3 clips").arg(out, package.name).arg(package.blocks.size()));
}

} // namespace

QList<Command> ifpCommands()
{
    return {
        {"ifp", "list", "FILE [--json]", "List an animation package's clips",
         "A clip that cannot be read is listed with its message.\n\n"
         "--json  one JSON document: {\"file\": name, \"layout\": \"ANPK\"|\"ANP3\", \"name\": internal name,\n"
         "        \"clips\": [{\"name\", \"tracks\", \"duration\": seconds, \"skippedEndpointKeys\"}\n"
         "        or {\"name\", \"error\": message}, ...]}",
         {JsonOption}, 1, 1, list},
        {"ifp", "convert", "FILE -o OUT.ifp [--force]", "Write a package as ANPK (San Andreas ANP3 becomes Vice City ANPK)",
         "Clips are carried over key for key; the internal name and clip names stay.\n"
         "--force  replace an existing OUT.ifp",
         {OutputOption, ForceOption}, 1, 1, convert},
    };
}
