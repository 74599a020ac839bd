#include "cli/Command.h"

#include "animations/AnimationClip.h"
#include "animations/PackageNames.h"
#include "archive/AssetFile.h"
#include "archive/Package.h"
#include "cli/BlockListing.h"
#include "cli/CommonOptions.h"
#include "cli/Console.h"
#include "cli/FilesRead.h"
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
    const BlockListing clips = listBlocks(package, Anp3NameBytes, [](const QByteArray& data) {
        const AnimationClip clip = readClip(data);
        return BlockDescription{{{"tracks", int(clip.tracks.size())},
                                 {"duration", double(clip.duration)},
                                 {"skippedEndpointKeys", clip.skippedEndpointKeys}},
                                QStringLiteral("%1 tracks %2 s").arg(clip.tracks.size(), 3).arg(clip.duration, 0, 'f', 3)};
    });
    if (args.has(JsonOption.name)) {
        printJson({{"file", input.label}, {"layout", layout}, {"name", package.name}, {"clips", clips.items}});
        return;
    }
    printLine(QStringLiteral("%1: %2 package %3, %4 clips").arg(input.label, layout, package.name, QString::number(package.blocks.size())));
    for (const QString& line : clips.lines)
        printLine(line);
}

void convert(const Arguments& args)
{
    const InputFile input = readInput(args.positional[0]);
    const QString out = requiredValue(args, OutputOption.name);
    const BlockList package = readAnimationPackage(input);
    const QByteArray bytes = concerning(input.label, [&] { return serialisePackage(package); });
    // Onto its own file the package is converted in place, as txd convert --in-place does;
    // onto any other file this run reads, never.
    if (!input.path.isEmpty() && sameFile(out, input.path)) {
        refuseReplacing(out, args.has(ForceOption.name));
        concerning(out, [&] { writeAssetFile(out, bytes); });
    } else {
        refuseExisting(out, args.has(ForceOption.name));
        writeOutputFile(out, bytes);
    }
    printLine(QStringLiteral("%1: ANPK package %2, %3 clips").arg(out, package.name, QString::number(package.blocks.size())));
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
