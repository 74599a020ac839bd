/*
 * Reads an animation package, either to describe its clips or to write it again in one of two
 * layouts. The table at the end ties the accepted arguments to the function that handles them.
 * Both handlers pass the input through readInput and readAnimationPackage, which gives a list of
 * blocks, one per clip. Conversion builds the complete output in memory before it touches the
 * target, then splits those bytes again to report how the keys were stored.
 */
#include "cli/Command.h"

#include "animations/AnimationClip.h"
#include "animations/Anp3Writer.h"
#include "animations/IfpLayout.h"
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
#include "renderware/CountText.h"

#include <QJsonArray>

namespace {

const OptionSpec CompressedOption{QStringLiteral("--compressed")};
const OptionSpec UncompressedOption{QStringLiteral("--uncompressed")};

// How the package's keys are held: ANPK keys are floats; ANP3 animations each say.
QString compressionOf(const BlockList& package)
{
    // Counts the blocks whose keys are packed; a block for which anp3Compressed gives no answer
    // counts as floats. With three clips of which two are packed, the count is 2 and the result is
    // "mixed".
    qsizetype packed = 0;
    for (const AssetBlock& block : package.blocks)
        packed += anp3Compressed(block).value_or(false) ? 1 : 0;
    // Has to come before the comparison with the block count: an empty package has 0 packed of 0
    // blocks and would otherwise be called compressed.
    if (packed == 0)
        return QStringLiteral("uncompressed");
    return packed == package.blocks.size() ? QStringLiteral("compressed") : QStringLiteral("mixed");
}

void list(const Arguments& args)
{
    const InputFile input = readInput(args.positional[0]);
    const BlockList package = readAnimationPackage(input);
    // The layout is told from the leading tag of the raw bytes; whatever else readAnimationPackage
    // accepted is shown as ANPK.
    const QString layout = input.bytes.startsWith(IfpTag::Anp3) ? QStringLiteral("ANP3") : QStringLiteral("ANPK");
    const QString compression = compressionOf(package);
    // The callback gives each clip two forms, fields for the JSON document and a text for the
    // plain listing, so a change to one usually needs the other. The track count is padded on the
    // left to 10 characters and the duration has three decimals, so 1.5 is shown as 1.500.
    const BlockListing clips = listBlocks(package, Anp3NameBytes, [](const QByteArray& data) {
        const AnimationClip clip = readClip(data);
        return BlockDescription{{{"tracks", int(clip.tracks.size())},
                                 {"duration", double(clip.duration)},
                                 {"skippedEndpointKeys", clip.skippedEndpointKeys}},
                                QStringLiteral("%1 %2 s").arg(countText(clip.tracks.size(), "track", "tracks"), 10).arg(clip.duration, 0, 'f', 3)};
    });
    if (args.has(JsonOption.name)) {
        printJson({{"file", input.label}, {"layout", layout}, {"compression", compression}, {"name", package.name},
                   {"clips", clips.items}});
        return;
    }
    // One arg call with all the strings fills every place at once, so a "%2" inside a file or
    // package name is not taken for a place to fill.
    printLine(QStringLiteral("%1: %2 package %3, %4, %5 keys")
                  .arg(input.label, layout, package.name, countText(package.blocks.size(), "clip", "clips"), compression));
    for (const QString& line : clips.lines)
        printLine(line);
}

void convert(const Arguments& args)
{
    const bool toSanAndreas = choice(args, QStringLiteral("--to"), GameChoices, false) == QLatin1String("sa");
    const bool compressed = args.has(CompressedOption.name);
    const bool uncompressed = args.has(UncompressedOption.name);
    // Both option checks come before the input is read, so a wrong combination fails without
    // touching a file.
    if (compressed && uncompressed)
        throw UsageError(QStringLiteral("Give --compressed or --uncompressed, not both"));
    if ((compressed || uncompressed) && !toSanAndreas)
        throw UsageError(QStringLiteral("--compressed and --uncompressed need --to sa"));
    const InputFile input = readInput(args.positional[0]);
    const QString out = requiredValue(args, OutputOption.name);
    const BlockList package = readAnimationPackage(input);
    // With neither option the choice is AsRead. The value matters only for ANP3 output, as
    // serialisePackage takes no key setting.
    const Anp3Keys keys = compressed ? Anp3Keys::Compressed : uncompressed ? Anp3Keys::Uncompressed : Anp3Keys::AsRead;
    const QByteArray bytes =
        concerning(input.label, [&] { return toSanAndreas ? writeAnp3(package, keys) : serialisePackage(package); });
    // Onto its own file the package is converted in place, as txd convert --in-place does;
    // onto any other file this run reads, never.
    if (!input.path.isEmpty() && sameFile(out, input.path)) {
        // Reached only when the output is the input itself, which refuseFileRead would turn down,
        // so this branch checks with refuseReplacing instead. The bytes are complete by now, so a
        // conversion that failed has left the file as it was.
        refuseReplacing(out, args.has(ForceOption.name));
        concerning(out, [&] { writeAssetFile(out, bytes); });
    } else {
        refuseExisting(out, args.has(ForceOption.name));
        writeOutputFile(out, bytes);
    }
    const QString layout = toSanAndreas ? QStringLiteral("ANP3") : QStringLiteral("ANPK");
    // The key storage is read back from the bytes just written, not from the source package:
    // packing may differ from the input, and AsRead can leave some clips packed and others as
    // floats.
    printLine(QStringLiteral("%1: %2 package %3, %4, %5 keys")
                  .arg(out, layout, package.name, countText(package.blocks.size(), "clip", "clips"),
                       compressionOf(splitPackage(bytes))));
}

} // namespace

QList<Command> ifpCommands()
{
    // The two numbers before each handler are the fewest and most positional arguments. The
    // handlers read positional[0] without checking, so the lower bound must stay at least 1.
    return {
        {"ifp", "list", "FILE [--json]", "List an animation package's clips",
         "A clip that cannot be read is listed with its message.\n\n"
         "--json  one JSON document: {\"file\": name, \"layout\": \"ANPK\"|\"ANP3\",\n"
         "        \"compression\": \"compressed\"|\"uncompressed\"|\"mixed\" (ANP3 animations each say), \"name\": internal name,\n"
         "        \"clips\": [{\"name\", \"tracks\", \"duration\": seconds, \"skippedEndpointKeys\"}\n"
         "        or {\"name\", \"error\": message}, ...]}",
         {JsonOption}, 1, 1, list},
        {"ifp", "convert", "FILE [--to vc|sa [--compressed|--uncompressed]] -o OUT.ifp [--force]",
         "Write a package as Vice City ANPK (the default) or San Andreas ANP3",
         "The internal name and clip names stay.\n"
         "--to vc         ANPK: clips carried over key for key (ANP3 keys become floats)\n"
         "--to sa         ANP3: clips read from ANP3 and unedited come back byte for byte; others\n"
         "                are packed in 16 bits (rounded to nearest) when every key fits, else floats\n"
         "--compressed    with --to sa: pack every clip's keys\n"
         "--uncompressed  with --to sa: every clip's keys as floats\n"
         "--force         replace an existing OUT.ifp",
         {{"--to", true}, CompressedOption, UncompressedOption, OutputOption, ForceOption}, 1, 1, convert},
    };
}
