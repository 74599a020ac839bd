/*
 * Lists, unpacks, edits, makes, converts and repairs game archives from the command line. The
 * table at the end ties each command to its handler, which opens the archive, works on the entry
 * list in memory and writes only after names and input files have been checked. Changes to an
 * existing archive and conversions go through saveStaged, while a new archive is written directly.
 * Entries are addressed by their index in the list, so the order in which indices are gathered and
 * used matters.
 */
#include "cli/Command.h"

#include "archive/EntryImport.h"
#include "archive/ImgArchive.h"
#include "archive/ImgWriter.h"
#include "archive/InterruptedSave.h"
#include "archive/NameRules.h"
#include "archive/StagedSave.h"
#include "cli/CommonOptions.h"
#include "cli/Console.h"
#include "cli/EntryIndex.h"
#include "cli/FilesRead.h"
#include "cli/InputFile.h"
#include "cli/OutputFolder.h"
#include "cli/ProgressLine.h"
#include "cli/StagedOutput.h"
#include "renderware/CountText.h"
#include "renderware/Require.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <cstdio>
#include <string>

namespace {

ArchiveKind kindOf(const QString& game)
{
    return game == QLatin1String("sa") ? ArchiveKind::ImgVer2 : ArchiveKind::ImgDir;
}

QString layoutText(ArchiveKind kind)
{
    return kind == ArchiveKind::ImgVer2 ? QStringLiteral("San Andreas IMG v2") : QStringLiteral("Vice City IMG + DIR");
}

// Entries named on the command line, every match of each name; a name that matches nothing
// fails before anything is written.
QList<qsizetype> namedEntries(const ImgArchive& archive, const QString& label, const QStringList& names)
{
    // One index serves all the names. The result follows the order of the names given, and archive
    // order within one name, so it is not sorted overall.
    const EntryIndex index(archive);
    QList<qsizetype> indices;
    QSet<qsizetype> taken;
    QStringList missing;
    for (const QString& name : names) {
        const QList<qsizetype> found = index.find(name);
        if (found.isEmpty())
            missing.append(aboutFile(label, QStringLiteral("No entry named ") + name));
        // One name can match several entries, and a name may be given twice, in another case too.
        // Each index is kept once: removeEntries would otherwise remove at the same position twice
        // and take out the neighbour that had moved there.
        for (qsizetype i : found)
            if (!taken.contains(i)) {
                taken.insert(i);
                indices.append(i);
            }
    }
    // Missing names are gathered first, so a single failure tells of all of them.
    failIfAny(missing);
    return indices;
}

// Saves the archive onto itself, or to target: never onto a file this run reads, which for a
// Vice City target includes its .dir.
void saveStaged(ImgArchive& archive, const QString& label, const QString& target = {})
{
    // An empty target means saving over the archive itself, so the checks are skipped; the archive
    // is one of the files read and could not pass them.
    if (!target.isEmpty()) {
        refuseFileRead(target);
        // The kind here is the layout about to be written, since convert changes it before
        // calling. A San Andreas target is a single file and has no .dir to check.
        if (archive.kind == ArchiveKind::ImgDir)
            refuseFileRead(companionDirPath(target));
    }
    ProgressLine saving(QStringLiteral("Saving ") + label + QStringLiteral("…"));
    concerning(label, [&] { saveArchiveStaged(archive, target, saving); });
}

// A JSON string as QJsonDocument writes it.
QByteArray jsonString(const QString& text)
{
    // A one-element array is serialised and its brackets are cut off, which leaves the string
    // quoted and escaped: ["a.img"] becomes "a.img" with its quotes.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// The listing as one indented JSON document, written entry by entry: a million entries never
// stand in memory as one document.
void printJsonListing(const QString& path, const ImgArchive& archive)
{
    // Eight spaces put each entry object two levels deep, matching the four spaces per level that
    // QJsonDocument uses inside the object.
    const QByteArray inner(8, ' ');
    std::string out = "{\n    \"archive\": " + jsonString(path).toStdString() + ",\n    \"entries\": [\n";
    for (qsizetype i = 0; i < archive.entries.size(); ++i) {
        const ImgEntry& entry = archive.entries[i];
        const QByteArray object = QJsonDocument(QJsonObject{{"name", entry.name},
                                                            {"size", double(entry.size)},
                                                            {"offset", double(entry.offset)}})
                                      .toJson(QJsonDocument::Indented);
        // The indented object ends with a line break, so the split gives an empty last piece;
        // skipping it avoids a line of bare spaces.
        for (const QByteArray& line : object.split('\n'))
            if (!line.isEmpty())
                out += (inner + line + '\n').toStdString();
        // The comma goes in front of the final line break, turning "}" into "},", and the last
        // entry gets none, as JSON allows no trailing comma. This must happen before the buffer is
        // flushed below, while the entry's text is still in it.
        if (i + 1 < archive.entries.size())
            out.insert(out.size() - 1, ",");
        // Flushes once more than 65536 bytes have gathered, so the buffer holds little more than
        // that plus one entry, however long the archive is.
        if (out.size() > (1 << 16)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    // Closes the list and the document. The layout comes last to keep the keys in alphabetical
    // order, as QJsonObject would. An empty archive still gives a valid document, with nothing
    // between the brackets.
    out += std::string("    ],\n    \"layout\": \"") + (archive.kind == ArchiveKind::ImgVer2 ? "sa" : "vc") + "\"\n}\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
}

void list(const Arguments& args)
{
    const QString path = args.positional[0];
    const ImgArchive archive = openArchive(path);
    if (args.has(JsonOption.name)) {
        printJsonListing(path, archive);
        return;
    }
    printLine(QStringLiteral("%1: %2, %3").arg(path, layoutText(archive.kind), countText(archive.entries.size(), "entry", "entries")));
    // Names are padded to a fixed width to line up the columns; leftJustified does not cut a
    // longer one. Size and offset are aligned to the right in 10 and 12 characters.
    for (const ImgEntry& entry : archive.entries)
        printLine(entry.name.leftJustified(ImgNameBytes) + QStringLiteral(" %1 %2").arg(entry.size, 10).arg(entry.offset, 12));
}

void extract(const Arguments& args)
{
    const QString path = args.positional[0];
    const ImgArchive archive = openArchive(path);
    QList<qsizetype> indices;
    // Without names every entry is taken by index, so entries that share a name are all written
    // out.
    if (args.positional.size() > 1)
        indices = namedEntries(archive, path, args.positional.mid(1));
    else
        for (qsizetype i = 0; i < archive.entries.size(); ++i)
            indices.append(i);

    // Every target is settled before the first file is written.
    OutputFolder folder(requiredValue(args, OutputOption.name), args.has(ForceOption.name));
    // Runs parallel to indices: targets[i] is the file for the entry at indices[i], so neither
    // list may be reordered or filtered alone. Names are made fit for files before they are
    // claimed, because two different entry names can become the same file name.
    QStringList targets;
    for (qsizetype index : indices)
        targets.append(folder.claim(sanitiseFileName(archive.entries[index].name)));

    // Every file goes to a staging folder first and all move in together: a full disk or a
    // failed read never leaves part of the set.
    StagedOutput output(requiredValue(args, OutputOption.name));
    ProgressLine progress(QStringLiteral("Extracting"), int(indices.size()));
    for (qsizetype i = 0; i < indices.size(); ++i) {
        // Entry data is read and written one at a time, so the whole set never has to be in
        // memory.
        output.write(targets[i], concerning(path, [&] { return readEntryData(archive, indices[i]); }));
        progress.advance(1);
    }
    // Nothing reaches its final place before this call, so it has to stay after the loop, and the
    // success message after it.
    output.commit();
    printLine(QStringLiteral("Extracted ") + countText(indices.size(), "file", "files"));
}

// Each file's name (its own, or an entry's for ARCHIVE.img:ENTRY) must be usable as an entry
// name and given once; every file is read before anything changes.
QList<ImgEntry> readNewEntries(const QStringList& files)
{
    QList<ImgEntry> entries;
    QSet<QString> given;
    QStringList failures;
    for (const QString& file : files) {
        // A failure is caught per file and the loop goes on, so the user sees the problems of all
        // files in one run.
        try {
            const InputFile input = readInput(file);
            const QString name = input.fileName;
            concerning(file, [&] {
                validateName(name, ImgNameLongest);
                // The comparison ignores case: after A.txd, a file named a.txd is turned down,
                // even from another folder.
                require(!given.contains(name.toLower()), QStringLiteral("Named twice: ") + name);
                requireImportable(input.bytes);
            });
            // Recorded only after the checks pass, so a file that failed does not make a later one
            // of the same name fail as a repeat.
            given.insert(name.toLower());
            entries.append(inMemoryEntry(name, input.bytes));
        } catch (const std::exception& error) {
            failures.append(QString::fromUtf8(error.what()));
        }
    }
    // Must come before the return: the list lacks the files that failed, and callers would save it
    // as if it were complete.
    failIfAny(failures);
    return entries;
}

void add(const Arguments& args)
{
    const QString path = args.positional[0];
    ImgArchive archive = openArchive(path);
    EntryIndex index(archive);
    QStringList added, replaced;
    // The call in the loop header runs once, before the first pass, so a bad file stops the
    // command while the archive in memory is still unchanged.
    for (const ImgEntry& entry : readNewEntries(args.positional.mid(1))) {
        const QList<qsizetype> found = index.find(entry.name);
        if (found.isEmpty()) {
            // The size is taken before the append, when it equals the index the new entry will
            // get: with 10 entries, at 0 to 9, the new one is 10. Swapping these two lines would
            // record a position one too high.
            index.add(entry.name, archive.entries.size());
            archive.entries.append(entry);
            added.append(entry.name);
            continue;
        }
        // As the window's Replace: the entry keeps its own name and place.
        for (qsizetype index : found)
            archive.entries[index] = inMemoryEntry(archive.entries[index].name, entry.data);
        // Every entry of that name received the bytes, but the name is noted once, so the replaced
        // number printed below counts files given, not entries changed. The list found is not
        // empty here, which makes first() valid.
        replaced.append(archive.entries[found.first()].name);
    }
    saveStaged(archive, path);
    printLine(QStringLiteral("%1: added %2, replaced %3")
                  .arg(path, QString::number(added.size()), QString::number(replaced.size())));
}

void removeEntries(const Arguments& args)
{
    const QString path = args.positional[0];
    ImgArchive archive = openArchive(path);
    QList<qsizetype> indices = namedEntries(archive, path, args.positional.mid(1));
    // Removal goes from the highest index down, so the positions still to come do not shift. For 2
    // and 5, taking 5 first leaves 2 in place; taking 2 first would move the entry at 5 to 4.
    std::sort(indices.begin(), indices.end(), std::greater<>());
    for (qsizetype index : indices)
        archive.entries.removeAt(index);
    saveStaged(archive, path);
    printLine(QStringLiteral("%1: removed %2").arg(path, countText(indices.size(), "entry", "entries")));
}

void create(const Arguments& args)
{
    const QString path = args.positional[0];
    ImgArchive archive;
    archive.kind = kindOf(choice(args, QStringLiteral("--game"), GameChoices, true));
    // Entries keep the order of the files on the command line, and their bytes are in memory
    // before the archive is written.
    archive.entries = readNewEntries(args.positional.mid(1));
    ProgressLine writing(QStringLiteral("Creating ") + path + QStringLiteral("…"));
    concerning(path, [&] { writeImgArchive(archive, path, writing); });
    printLine(QStringLiteral("%1: %2 with %3").arg(path, layoutText(archive.kind), countText(archive.entries.size(), "entry", "entries")));
}

void convert(const Arguments& args)
{
    const QString path = args.positional[0];
    const QString out = requiredValue(args, OutputOption.name);
    ImgArchive archive = openArchive(path);
    // Catches the plain case early by comparing paths. Another path to the same file, such as a
    // hard link, is caught in saveStaged, which compares device and inode.
    if (QFileInfo(out) == QFileInfo(path))
        throw UsageError(QStringLiteral("-o must name another archive than ") + path);
    // Set only after opening, which fills in the source layout. From here on the kind means the
    // layout to write, and the .dir checks and the final message depend on that.
    archive.kind = kindOf(choice(args, QStringLiteral("--to"), GameChoices, true));
    const bool force = args.has(ForceOption.name);
    // Both halves of a Vice City target are checked before the save starts, so a leftover .dir
    // alone is enough to stop the command without --force.
    refuseExisting(out, force);
    if (archive.kind == ArchiveKind::ImgDir)
        refuseExisting(companionDirPath(out), force);
    saveStaged(archive, out, out);
    printLine(QStringLiteral("%1: %2 with %3").arg(out, layoutText(archive.kind), countText(archive.entries.size(), "entry", "entries")));
}

// As the window's open does: unfinished copies go, the previous version of a missing or
// incomplete archive is put back.
void recover(const Arguments& args)
{
    const QString path = args.positional[0];
    const InterruptedSaves found = findInterruptedSaves(path);
    // Unfinished folders go first and stay removed even when the command then fails for want of a
    // version to put back.
    for (const QString& folder : found.unfinished) {
        QDir(folder).removeRecursively();
        printLine(aboutFile(path, QStringLiteral("removed the unfinished save folder ") + QDir::toNativeSeparators(folder)));
    }
    // failAbout has to end the command here, since the restore below needs a folder to restore
    // from.
    if (found.restorable.isEmpty())
        failAbout(path, QStringLiteral("No interrupted save kept a previous version to put back"));
    concerning(path, [&] { restoreInterruptedSave(found.restorable, path); });
    printLine(aboutFile(path, QStringLiteral("restored from ") + QDir::toNativeSeparators(found.restorable)));
    reportLeftoverSaves(path);
}

} // namespace

QList<Command> imgCommands()
{
    const QString stagedSave = QStringLiteral(
        "The archive is written beside itself, read back and compared entry by entry, then swapped in;\n"
        "a failure leaves it exactly as it was.");
    // The two numbers before each handler bound the positional arguments, and -1 sets no upper
    // limit. ARCHIVE counts as one of them, so the 2 for add, remove and new asks for at least one
    // file or name after it. An option marked true takes a value.
    return {
        {"img", "list", "ARCHIVE [--json]", "List an archive's entries: name, size and offset in bytes",
         "The first line names the layout and the number of entries.\n\n"
         "--json  one JSON document: {\"archive\": path, \"layout\": \"vc\"|\"sa\",\n"
         "        \"entries\": [{\"name\": string, \"size\": bytes, \"offset\": bytes}, ...]}",
         {JsonOption}, 1, 1, list},
        {"img", "extract", "ARCHIVE [NAME...] -o DIR [--force]", "Write entries out as files (all when no name is given)",
         "Names are matched ignoring case. File names are the entry names with characters files cannot\n"
         "hold replaced by _; a name met twice is written as 2_NAME, 3_NAME, ...\n\n"
         "-o DIR   the folder to write into (made when missing)\n"
         "--force  replace files that already exist; without it nothing is written when one does\n"
         "Files are written into a staging folder inside DIR and moved in only once all are written,\n"
         "so a failure leaves DIR as it was. No file this command reads is ever replaced.",
         {OutputOption, ForceOption}, 1, -1, extract},
        {"img", "add", "ARCHIVE FILE...", "Add files as entries, replacing entries of the same name",
         "Each FILE becomes the entry named by its file name (1 to " + QString::number(ImgNameLongest)
             + " ASCII characters); an entry of the\n"
         "same name, ignoring case, gets the file's bytes and keeps its own name. A FILE may be\n"
         "OTHER.img:ENTRY. Every file is read before anything changes.\n" + stagedSave,
         {}, 2, -1, add},
        {"img", "remove", "ARCHIVE NAME...", "Remove entries by name (ignoring case)",
         "Every entry of each name is removed; a name that matches nothing changes nothing.\n" + stagedSave,
         {}, 2, -1, removeEntries},
        {"img", "new", "ARCHIVE --game vc|sa FILE...", "Make a new archive from files",
         "--game vc  Vice City layout: ARCHIVE plus its companion .dir\n"
         "--game sa  San Andreas layout: one VER2 file\n"
         "Entries are named by the files' names (1 to " + QString::number(ImgNameLongest)
             + " ASCII characters, each once); a FILE may be\n"
         "OTHER.img:ENTRY. An existing ARCHIVE is never replaced.",
         {{"--game", true}}, 2, -1, create},
        {"img", "convert", "ARCHIVE --to vc|sa -o OUT [--force]", "Write an archive in the other game's layout",
         "-o OUT   the new archive (with OUT's .dir for vc)\n"
         "--force  replace an existing OUT, through the same staged save as every archive write;\n"
         "         never ARCHIVE or its .dir, under any name",
         {{"--to", true}, OutputOption, ForceOption}, 1, 1, convert},
        {"img", "recover", "ARCHIVE", "Put back an archive that an interrupted save left missing or incomplete",
         "As the window does when it opens the archive: staging folders holding only an unfinished\n"
         "new copy are removed, and the previous version an interrupted save kept beside ARCHIVE\n"
         "is moved back (a half-saved file there is set aside in that folder first).\n"
         "Fails when no interrupted save kept a previous version to put back.",
         {}, 1, 1, recover},
    };
}
