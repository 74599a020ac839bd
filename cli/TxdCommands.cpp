/*
 * Carries out the txd commands: listing a dictionary, exporting its textures as PNGs, converting
 * between the two game layouts and building a dictionary from images. The table in txdCommands
 * ties each command to its handler. The handlers that write read and check their input first and
 * gather a message per failing item, so failIfAny can report them together. Their heavy work goes
 * through runInParallel, whose results keep index order; index i therefore means the same item in
 * the lists of inputs, targets and results.
 */
#include "cli/Command.h"

#include "archive/AssetFile.h"
#include "archive/EntryImport.h"
#include "archive/NameRules.h"
#include "archive/Package.h"
#include "archive/StagedSave.h"
#include "cli/BlockListing.h"
#include "cli/CommonOptions.h"
#include "cli/Console.h"
#include "cli/InputFile.h"
#include "cli/OutputFolder.h"
#include "cli/PackageInput.h"
#include "cli/Parallel.h"
#include "cli/ProgressLine.h"
#include "renderware/CountText.h"
#include "renderware/Require.h"
#include "textures/DictionaryGame.h"
#include "textures/TextureConversion.h"
#include "textures/TextureEncode.h"
#include "textures/TextureFacts.h"
#include "textures/PngWriting.h"
#include "textures/TextureImage.h"
#include "textures/TextureNative.h"
#include "textures/TextureNativeLayout.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <stdexcept>

namespace {

const OptionSpec InPlaceOption{QStringLiteral("--in-place")};

// Any text other than "sa" gives Vice City, so callers pass the word through choice first.
TargetPlatform targetOf(const QString& game)
{
    return game == QLatin1String("sa") ? TargetPlatform::SanAndreas : TargetPlatform::ViceCity;
}

QString targetText(TargetPlatform target)
{
    return target == TargetPlatform::SanAndreas ? QStringLiteral("San Andreas PC (D3D9)")
                                                : QStringLiteral("Vice City PC (D3D8)");
}

void list(const Arguments& args)
{
    const InputFile input = readInput(args.positional[0]);
    const BlockList dictionary = readDictionary(input);
    const bool sanAndreas = concerning(input.label, [&] { return isSanAndreasDictionary(dictionary); });
    // One pass builds both forms of a row: the named values for JSON and the aligned text.
    // Negative widths pad on the right, so "256x128" in a field of -10 is followed by three
    // spaces.
    const BlockListing textures = listBlocks(dictionary, int(NativeField::Name.width), [](const QByteArray& data) {
        const TextureNativeInfo info = inspectTextureNative(data);
        const TextureFacts facts = textureFacts(info);
        return BlockDescription{{{"platform", int(info.platform)},
                                 {"format", facts.format},
                                 {"width", info.width},
                                 {"height", info.height},
                                 {"levels", info.levelCount},
                                 {"alpha", info.hasAlpha}},
                                QStringLiteral("%1 %2 %3 %4 %5")
                                    .arg(facts.format, -5)
                                    .arg(QStringLiteral("%1x%2").arg(info.width).arg(info.height), -10)
                                    .arg(facts.levels, -10)
                                    .arg(facts.alpha, -6)
                                    .arg(facts.platform)};
    });
    // Returns here so that no text rows follow the JSON document.
    if (args.has(JsonOption.name)) {
        printJson({{"file", input.label}, {"game", sanAndreas ? "sa" : "vc"}, {"textures", textures.items}});
        return;
    }
    printLine(QStringLiteral("%1: %2 dictionary, %3")
                  .arg(input.label, sanAndreas ? QStringLiteral("San Andreas") : QStringLiteral("Vice City"),
                       countText(dictionary.blocks.size(), "texture", "textures")));
    for (const QString& line : textures.lines)
        printLine(line);
}

// One image per thread, decoded into again for each texture that thread exports.
thread_local QImage exportImage;

// Works in three stages: claim a path for each texture, try all textures without writing, then
// decode, encode and write in the workers. A failure in the last stage is answered by deleting the
// files this run added.
void exportPngs(const Arguments& args)
{
    // Read first, so a bad --jobs value ends the command before any file is opened.
    const int jobs = jobCount(args);
    const InputFile input = readInput(args.positional[0]);
    const BlockList dictionary = readDictionary(input);
    OutputFolder folder(requiredValue(args, OutputOption.name), args.has(ForceOption.name));
    QStringList targets;
    // One target per block, in block order, since the workers pair them by index. Two texture
    // names that become equal once sanitised still get separate files, because claim numbers the
    // repeat.
    for (const AssetBlock& block : dictionary.blocks)
        targets.append(folder.claim(sanitiseFileName(block.name) + QStringLiteral(".png")));

    // Every texture is checked before the first file is written, so one that cannot be
    // decoded leaves the folder as it was.
    QStringList failures;
    // Names both the input and the texture; the check below and the workers use it, so a texture's
    // failure reads the same from either.
    const auto aboutTexture = [&](qsizetype i, const QString& message) {
        return aboutFile(input.label, dictionary.blocks[i].name + QStringLiteral(" — ") + message);
    };
    // Goes on after a failure, so one run reports every texture that does not decode.
    for (qsizetype i = 0; i < dictionary.blocks.size(); ++i) {
        try {
            checkTextureDecodes(dictionary.blocks[i].data);
        } catch (const std::exception& error) {
            failures.append(aboutTexture(i, QString::fromUtf8(error.what())));
        }
    }
    failIfAny(failures);
    folder.create();

    // Each PNG is written as soon as it is made: a job holds one image and one PNG at a time.
    QList<bool> existed;
    // Recorded before the first write: afterwards a file this run made could not be told from one
    // it replaced.
    for (const QString& target : targets)
        existed.append(QFileInfo::exists(target));
    ProgressLine progress(QStringLiteral("Exporting"), int(targets.size()));
    const auto written = runInParallel<bool>(
        int(targets.size()), jobs,
        [&](int i) {
            QByteArray png;
            try {
                // Moving the thread's image in lets the decoder take over its memory instead of
                // holding a second image. as_const keeps operator[] from detaching the list, which
                // the threads share.
                exportImage = textureToImage(std::as_const(dictionary).blocks[i].data, std::move(exportImage));
                png = pngBytes(exportImage);
            } catch (const std::exception& error) {
                throw std::runtime_error(aboutTexture(i, QString::fromUtf8(error.what())).toStdString());
            }
            // Outside the try block, because writeOutputFile already names the target in its own
            // failures.
            writeOutputFile(targets[i], png);
            // Marks the file as written. An item that throws keeps the default false, and the
            // cleanup below relies on that.
            return true;
        },
        progress);
    // The calling thread also serves as a worker and lives on, so its image is released by hand;
    // those of the pool threads end with their threads.
    exportImage = QImage();
    for (qsizetype i = 0; i < written.size(); ++i)
        if (!written[i].error.isEmpty())
            failures.append(written[i].error);
    // With three textures and the second failing, the first and third PNGs are removed, unless
    // files stood at those paths before.
    if (!failures.isEmpty()) {
        // What this run added goes again; files it replaced (--force) cannot come back.
        for (qsizetype i = 0; i < written.size(); ++i)
            if (written[i].value && !existed[i])
                QFile::remove(targets[i]);
        // Comes after the removal, because it leaves the function by throwing.
        failIfAny(failures);
    }
    printLine(QStringLiteral("Exported ") + countText(written.size(), "texture", "textures"));
}

// Reads and converts all inputs in memory before the first write, so a dictionary that fails to
// convert leaves every file untouched. Only the last part differs between -o and --in-place.
void convert(const Arguments& args)
{
    const bool inPlace = args.has(InPlaceOption.name);
    // Equal means both options or neither were given, and each of these is refused.
    if (inPlace == args.has(OutputOption.name))
        throw UsageError(QStringLiteral("give either -o DIR or --in-place"));
    const TargetPlatform target = targetOf(choice(args, QStringLiteral("--to"), GameChoices, true));
    const int jobs = jobCount(args);

    QList<InputFile> inputs;
    QStringList failures;
    for (const QString& file : args.positional) {
        // A file that cannot be read does not end the loop, so the user sees all such files at
        // once.
        try {
            inputs.append(readInput(file));
        } catch (const std::exception& error) {
            failures.append(QString::fromUtf8(error.what()));
        }
    }
    failIfAny(failures);

    QStringList targets;
    // Also constructed for --in-place, but then neither claim nor create is called on it.
    OutputFolder folder(inPlace ? QString() : requiredValue(args, OutputOption.name), args.has(ForceOption.name));
    if (!inPlace)
        for (const InputFile& input : inputs)
            targets.append(folder.claim(sanitiseFileName(input.fileName)));

    ProgressLine progress(QStringLiteral("Converting"), int(inputs.size()));
    const auto converted = runInParallel<QByteArray>(
        int(inputs.size()), jobs,
        [&](int i) { return serialisePackage(convertDictionary(readDictionary(std::as_const(inputs)[i]), target)); }, progress);
    // Failures from readDictionary already begin with the label, while those from the later steps
    // may not. Testing for the prefix keeps a message from reading "a.txd: a.txd: ...".
    for (qsizetype i = 0; i < converted.size(); ++i)
        if (!converted[i].error.isEmpty())
            failures.append(converted[i].error.startsWith(inputs[i].label + QStringLiteral(": "))
                                ? converted[i].error
                                : aboutFile(inputs[i].label, converted[i].error));
    // The last gate before writing, for both ways of output.
    failIfAny(failures);

    if (!inPlace) {
        folder.create();
        for (qsizetype i = 0; i < inputs.size(); ++i)
            writeOutputFile(targets[i], converted[i].value);
    } else {
        // Plain files through a save file each; entries of one archive in one staged save.
        QStringList archives;
        // Given a.img:x.txd, b.txd and a.img:y.txd, this loop writes b.txd at once and lists a.img
        // a single time, so both of its entries go into one save.
        for (qsizetype i = 0; i < inputs.size(); ++i) {
            // Uses writeAssetFile directly, since writeOutputFile refuses a file this run has
            // read, and here the target is the input itself.
            if (inputs[i].archivePath.isEmpty())
                concerning(inputs[i].label, [&] { writeAssetFile(inputs[i].path, converted[i].value); });
            else if (!archives.contains(inputs[i].archivePath))
                archives.append(inputs[i].archivePath);
        }
        for (const QString& path : archives) {
            ProgressLine saving(QStringLiteral("Saving ") + path + QStringLiteral("…"));
            concerning(path, [&] {
                // Read afresh for each path in the list. Paths are compared as typed, so one
                // archive spelled in two ways is saved twice, and the second round must start from
                // what the first one saved.
                ImgArchive archive = readImgArchive(path);
                for (qsizetype i = 0; i < inputs.size(); ++i) {
                    if (inputs[i].archivePath != path)
                        continue;
                    // fileName holds the archive's own spelling of the first match, so the same
                    // search leads back to the entry that was read.
                    const qsizetype index = findEntries(archive, inputs[i].fileName).first();
                    // The new entry takes the old one's position and name; only its data changes.
                    archive.entries[index] = inMemoryEntry(archive.entries[index].name, converted[i].value);
                }
                // Runs once all converted entries of this archive are in place.
                saveArchiveStaged(archive, {}, saving);
            });
        }
    }
    printLine(QStringLiteral("Converted %1 to %2").arg(countText(inputs.size(), "dictionary", "dictionaries"), targetText(target)));
}

// The fallback covers "auto" and any word not tested above, so a new format word needs its own
// test here as well as a place in the list that build gives to choice.
TextureFormat formatOf(const QString& name)
{
    if (name == QLatin1String("dxt1"))
        return TextureFormat::Dxt1;
    if (name == QLatin1String("dxt3"))
        return TextureFormat::Dxt3;
    if (name == QLatin1String("dxt5"))
        return TextureFormat::Dxt5;
    if (name == QLatin1String("8888"))
        return TextureFormat::C8888;
    if (name == QLatin1String("888"))
        return TextureFormat::C888;
    return TextureFormat::Auto;
}

// Collects names and image bytes first, then encodes in parallel and fills the finished blocks
// into the dictionary that was reserving their names.
void build(const Arguments& args)
{
    const QString out = requiredValue(args, OutputOption.name);
    const TargetPlatform target = targetOf(choice(args, QStringLiteral("--game"), GameChoices, true));
    const TextureFormat format = formatOf(choice(args, QStringLiteral("--format"),
                                                 {"auto", "dxt1", "dxt3", "dxt5", "8888", "888"}, false));
    const bool mipmaps = args.has(QStringLiteral("--mipmaps"));
    const int jobs = jobCount(args);

    // Names as the window's Import gives them: the file's base name, as long as a texture name may be, each once.
    BlockList dictionary = emptyDictionary(target);
    QList<InputFile> inputs;
    QStringList failures;
    for (const QString& file : args.positional) {
        try {
            InputFile input = readInput(file);
            // Only the last suffix is dropped: "wall.old.png" gives "wall.old".
            const QString name = QFileInfo(input.fileName).completeBaseName();
            // Checked against the names accepted so far, so of a.png and other/a.png the second
            // one fails.
            concerning(file, [&] { validateBlockName(dictionary, name, -1); });
            // An empty block reserves the name for the following checks. It is appended together
            // with the input, and neither is appended after a failure, so blocks[i] and inputs[i]
            // stay a pair.
            dictionary.blocks.append({name, {}});
            inputs.append(input);
        } catch (const std::exception& error) {
            failures.append(QString::fromUtf8(error.what()));
        }
    }
    failIfAny(failures);
    // Asked after the images are read, so that an output path naming one of them is refused, and
    // before the compression, so that no long work is lost to a file already there.
    refuseExisting(out, args.has(ForceOption.name));

    ProgressLine progress(QStringLiteral("Compressing"), int(inputs.size()));
    const auto natives = runInParallel<AssetBlock>(
        int(inputs.size()), jobs,
        [&](int i) {
            // fromData gives a null image for bytes it cannot decode and does not throw, so
            // encodeTexture is what receives such an input.
            return encodeTexture(std::as_const(dictionary).blocks[i].name, QImage::fromData(std::as_const(inputs)[i].bytes),
                                 target, format, mipmaps);
        },
        progress);
    for (qsizetype i = 0; i < natives.size(); ++i) {
        if (!natives[i].error.isEmpty())
            failures.append(aboutFile(inputs[i].label, natives[i].error));
        // A failed item puts a default block here, which goes no further because failIfAny below
        // throws before the dictionary is serialised.
        dictionary.blocks[i] = natives[i].value;
    }
    failIfAny(failures);
    // The whole package is built in memory first, so a failure here leaves the output path
    // untouched.
    const QByteArray bytes = concerning(out, [&] { return serialisePackage(dictionary); });
    writeOutputFile(out, bytes);
    printLine(QStringLiteral("%1: %2 for %3").arg(out, countText(dictionary.blocks.size(), "texture", "textures"), targetText(target)));
}

} // namespace

// Ties the command words, usage and help text to the handlers. Each option a handler asks for also
// stands in its entry's option list, and the two have to change together. list and exportPngs take
// args.positional[0] without a check, so their entries must keep demanding a file.
QList<Command> txdCommands()
{
    return {
        {"txd", "list", "FILE [--json]", "List a dictionary's textures: format, size, levels, alpha",
         "A texture that cannot be read is listed with its message.\n\n"
         "--json  one JSON document: {\"file\": name, \"game\": \"vc\"|\"sa\", \"textures\": [\n"
         "        {\"name\", \"platform\": 8|9, \"format\": \"DXT1\"|\"DXT3\"|\"DXT5\"|\"PAL8\"|\"PAL4\"|\n"
         "         \"1555\"|\"565\"|\"4444\"|\"LUM8\"|\"8888\"|\"888\"|\"555\", \"width\", \"height\",\n"
         "         \"levels\", \"alpha\": bool} or {\"name\", \"error\": message}, ...]}",
         {JsonOption}, 1, 1, list},
        {"txd", "export", "FILE -o DIR [--force] [--jobs N]", "Write every texture's top level as a PNG",
         "Files are named by the textures (characters files cannot hold become _) plus .png. Nothing is\n"
         "written when a texture cannot be decoded or a file exists without --force. Each file is\n"
         "written as soon as it is encoded.\n"
         "--jobs N  decode and encode on N threads (default: one per core)",
         {OutputOption, ForceOption, JobsOption}, 1, 1, exportPngs},
        {"txd", "convert", "FILE... --to vc|sa (-o DIR | --in-place) [--force] [--jobs N]",
         "Convert dictionaries between the Vice City and San Andreas layouts",
         "Pixels are kept; each texture's layout declaration is rewritten and plugins are dropped.\n"
         "-o DIR      write each result under its own file name into DIR\n"
         "--in-place  replace each FILE (entries of ARCHIVE.img:ENTRY through a staged save of the archive)\n"
         "Nothing is written when any dictionary fails. --jobs N converts on N threads.",
         {{"--to", true}, OutputOption, InPlaceOption, ForceOption, JobsOption}, 1, -1, convert},
        {"txd", "build",
         "-o OUT.txd --game vc|sa [--format auto|dxt1|dxt3|dxt5|8888|888] [--mipmaps] [--force] [--jobs N] IMAGE...",
         "Make a new dictionary from PNG, BMP or JPEG images",
         "Texture names are the images' base names (1 to " + QString::number(NativeNameLongest)
             + " ASCII characters, each once).\n"
         "--format auto  DXT1 for opaque images, DXT5 for images with alpha (the default)\n"
         "--format dxt1|dxt3|dxt5  libsquish at its best quality, perceptual colour weights\n"
         "--format 8888|888        32-bit with or without alpha, uncompressed\n"
         "--mipmaps      every level down to 1 x 1, box-filtered in linear light\n"
         "--jobs N       compress on N threads (default: one per core; the result is the same)",
         {OutputOption, {"--game", true}, {"--format", true}, {"--mipmaps"}, ForceOption, JobsOption}, 1, -1, build},
    };
}
