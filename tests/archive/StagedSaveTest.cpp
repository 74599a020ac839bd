/*
 * Exercises saveArchiveStaged on small archives in temporary folders and checks the files on disk,
 * the renames and the open document after success, failure, cancellation and interference by
 * another program. A Scene supplies a document that mixes file-backed and in-memory entries; a
 * test usually takes a snapshot, installs a Renames hook, runs the save and compares the three.
 * The save under test stages new files in a folder beside the target, verifies them against the
 * document, moves old files into that folder, moves the new ones out, then reloads the document.
 * The rename hook is shared by the whole process, so one Renames may live at a time. Loops over
 * kinds repeat the checks for the .img and .dir pair and for the single VER2 file.
 */
#include "archive/StagedSave.h"

#include "FileSizeLimit.h"
#include "ImgTesting.h"
#include "archive/MoveFile.h"
#include "support/ByteBuilder.h"
#include "support/RecordingProgress.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QLockFile>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
using namespace imgtest;

// Every file below root with its bytes, by relative path: the whole state a save may touch.
QMap<QString, QByteArray> snapshot(const QString& root)
{
    // Only files enter the map, so an empty folder leaves no trace in it. That is why the tests
    // look for leftover staging folders separately with stagingFolders. Two maps compare equal
    // only if both the set of paths and the bytes match.
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(root).relativeFilePath(path), readFixtureFile(path));
    }
    return files;
}

// Looks at direct children of root only, so root has to be the folder the target lies in. An empty
// list means that the save cleaned up after itself.
QStringList stagingFolders(const QString& root)
{
    return QDir(root).entryList({"KLVN-save-*"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Records every rename that reaches the system and fails the ones numbered in `failing`
// (counted from 1, undos included) with EBUSY.
struct Renames {
    // Call numbers, not positions in the planned moves: with three moves done and the fourth
    // failing, the undos are calls 5, 6 and 7.
    QSet<int> failing;
    // Runs after the call is recorded and before the rename takes place, which lets a test alter
    // the files in exactly that gap. It also runs for undos, so a callback has to look at the
    // source path to pick its moment.
    std::function<void(const QString& source)> before;
    // Source and destination of each attempt in order, including those that the hook makes fail.
    QList<std::pair<QString, QString>> calls;

    // The hook captures this, so the object must stay where it was built for as long as the hook
    // is installed.
    explicit Renames(QSet<int> fail = {}) : failing(std::move(fail))
    {
        setMoveFileFault([this](const QString& source, const QString& destination) {
            // Recording comes first so that calls.size() is already the number of the current
            // call, counted from 1, when it is looked up in failing below.
            calls.append({source, destination});
            if (before)
                before(source);
            // A nonzero result is an errno that the move reports instead of renaming; zero lets
            // the real rename go ahead.
            return failing.contains(int(calls.size())) ? EBUSY : 0;
        });
    }
    // The hook has to be taken out here, or the next move in the process would call into a
    // destroyed object.
    ~Renames() { setMoveFileFault({}); }
};

// The target relative to the open document: its own file, a path with nothing at it, or an
// unrelated archive that gets replaced. The last two keep the document's original file out of the
// swap.
enum class Where { Itself, NewPath, Existing };

const char* whereName(Where where)
{
    return where == Where::Itself ? "itself" : where == Where::NewPath ? "new path" : "existing archive";
}

// Short label for failure messages. ImgDir is the layout that keeps its directory in a separate
// .dir file, so it needs twice as many moves as VER2.
QString kindName(ArchiveKind kind)
{
    return kind == ArchiveKind::ImgDir ? "VC" : "VER2";
}

// 3010 bytes, so it fills one 2048-byte sector and part of a second and reads back from a file as
// 4096 bytes. The distinct ending lies in the second sector, where a copy cut off after one sector
// would lose it.
const QByteArray firstData = QByteArray(3000, 'a') + "end of one";
// 12 bytes, far from a sector boundary: in memory it reads as 12 bytes, and after the save and
// reload as 2048.
const QByteArray replacedData = "replaced two";
// Exactly one sector, so its padded and unpadded forms are equal and it reads the same before and
// after a save.
const QByteArray addedData = QByteArray(2048, 'n');

// A document opened from a.img with one entry still in the file, one replaced and one added
// in memory, and the place it is saved to.
struct Scene {
    // Declared before doc and therefore destroyed after it: the document lets go of its file
    // handle before the folder is deleted.
    QTemporaryDir dir;
    ArchiveKind kind;
    QString docPath;
    QString target;
    ImgArchive doc;

    Scene(ArchiveKind k, Where where) : kind(k)
    {
        const QList<FixtureEntry> original = {{"one.dff", firstData}, {"two.txd", "old two"}};
        docPath = kind == ArchiveKind::ImgDir ? putDirArchive(dir, "a", original) : putVer2Archive(dir, "a", original);
        doc = readImgArchive(docPath);
        // An entry that carries its bytes in data is served from memory; one.dff, left alone at
        // index 0, is still read through the document's handle. A save thus has to combine both
        // sources.
        doc.entries[1] = ImgEntry{"two.txd", 0, 0, replacedData, 0, false};
        doc.entries.append(ImgEntry{"three.ifp", 0, 0, addedData, 0, false});
        if (where == Where::Itself) {
            target = docPath;
        } else {
            target = dir.filePath(where == Where::NewPath ? "b.img" : "c.img");
        }
        if (where == Where::Existing) {
            // An unrelated archive; a VER2 save onto it must leave its .dir alone as well.
            putDirArchive(dir, "c", {{"other.col", "unrelated"}});
        }
    }

    // What the new archive should hold, in the form the fixture builders take. one.dff is given
    // padded because its exact length of 3010 is not known once it is read from an archive: only
    // its 4096 bytes of whole sectors are.
    QList<FixtureEntry> savedEntries() const
    {
        return {{"one.dff", sectorPadded(firstData)}, {"two.txd", replacedData}, {"three.ifp", addedData}};
    }
    // What the document yields before a save and again after a failed one. After a successful save
    // the second entry differs, since its 12 bytes then come from the file as a full sector.
    QList<QByteArray> documentBytes() const { return {sectorPadded(firstData), replacedData, addedData}; }
    bool ownTarget() const { return target == docPath; }
};

// Number of renames in an undisturbed save. The pair takes two moves in and, if something is
// replaced, two moves out before them: 4 or 2. VER2 takes 2 or 1. It looks at the disk, so call it
// before a save or after one that was undone; after a successful save to a new path the target
// exists and the answer would be too high.
int planSize(const Scene& s)
{
    const bool replaces = QFile::exists(s.target);
    return s.kind == ArchiveKind::ImgDir ? (replaces ? 4 : 2) : (replaces ? 2 : 1);
}

// After any failure: the files are as they were, no staging folder is left, and the
// document still reads (its handle reopened when it was closed for the swap).
void expectUntouched(Scene& s, const QMap<QString, QByteArray>& before, const std::string& what)
{
    // The map compares contents by path, so this catches changed bytes as well as a lost or an
    // extra file.
    EXPECT_EQ(snapshot(s.dir.path()), before) << what;
    EXPECT_TRUE(stagingFolders(s.dir.path()).isEmpty()) << what;
    EXPECT_EQ(s.doc.archivePath, s.docPath) << what;
    // An ASSERT here ends this helper, not the calling test. It guards the reads below, which need
    // an open handle.
    ASSERT_TRUE(s.doc.device->isOpen()) << what;
    EXPECT_EQ(allEntryData(s.doc), s.documentBytes()) << what;
    // Checks the entry's own field and not just what it reads as: the in-memory edit must still be
    // in memory, which a document reloaded from a file would not show.
    EXPECT_EQ(s.doc.entries[2].data, addedData) << what;
}

const QList<ArchiveKind> kinds = {ArchiveKind::ImgDir, ArchiveKind::ImgVer2};
const QList<Where> places = {Where::Itself, Where::NewPath, Where::Existing};

// The successful path for the six combinations of layout and target. It checks the written bytes
// against independently built archives, then the exact rename sequence, then the reloaded
// document.
TEST(SaveArchiveStaged, SavesEveryLayoutToEveryKindOfTarget)
{
    for (ArchiveKind kind : kinds) {
        for (Where where : places) {
            Scene s(kind, where);
            const std::string what = str(kindName(kind)) + " onto " + whereName(where);
            const QMap<QString, QByteArray> before = snapshot(s.dir.path());
            const QString aDir = s.dir.filePath("a.dir");
            const QString targetDir = companionDirPath(s.target);
            // Saving onto itself through another spelling of the path is still the same file.
            const QString requested = where == Where::Itself ? s.dir.path() + "/./a.img" : s.target;
            // With no failing numbers given, the hook only records and each rename goes through.
            Renames renames;
            saveArchiveStaged(s.doc, requested);

            if (kind == ArchiveKind::ImgDir) {
                // Comparing whole files also pins the offsets, the order of the entries and the
                // padding, not just the entry data.
                const DirArchiveBytes expected = dirArchive(s.savedEntries());
                EXPECT_EQ(readFixtureFile(s.target), expected.img) << what;
                EXPECT_EQ(readFixtureFile(targetDir), expected.dir) << what;
            } else {
                EXPECT_EQ(readFixtureFile(s.target), ver2Archive(s.savedEntries())) << what;
                // No .dir is created, moved or removed.
                EXPECT_EQ(QFile::exists(targetDir), where == Where::Existing) << what;
                if (where == Where::Existing)
                    EXPECT_EQ(readFixtureFile(targetDir), before["c.dir"]) << what;
            }
            if (where != Where::Itself) {
                EXPECT_EQ(readFixtureFile(s.docPath), before["a.img"]) << what;
                // The original .dir belongs to the pair layout alone; a VER2 source has none, and
                // saving it elsewhere must not make one appear.
                EXPECT_EQ(QFile::exists(aDir), kind == ArchiveKind::ImgDir) << what;
            }
            EXPECT_TRUE(stagingFolders(s.dir.path()).isEmpty()) << what;

            // The moves: old files into the staging folder first, then the new ones into place.
            ASSERT_FALSE(renames.calls.isEmpty()) << what;
            // The folder's name varies from save to save, so it is taken from the last recorded
            // move, whose source is a new file in the staging folder in both layouts.
            const QString staging = QFileInfo(renames.calls.last().first).absolutePath();
            EXPECT_TRUE(staging.startsWith(s.dir.path() + "/KLVN-save-")) << what;
            QList<std::pair<QString, QString>> plan;
            if (where != Where::NewPath)
                plan.append({s.target, staging + "/original.img"});
            if (kind == ArchiveKind::ImgDir && where != Where::NewPath)
                plan.append({targetDir, staging + "/original.dir"});
            // The .img precedes the .dir in both halves of the plan. For a pair saved onto itself
            // the order is a.img out, a.dir out, new.img in, new.dir in.
            plan.append({staging + "/new.img", s.target});
            if (kind == ArchiveKind::ImgDir)
                plan.append({staging + "/new.dir", targetDir});
            EXPECT_EQ(renames.calls, plan) << what;

            // Reloaded from the target: every entry is file-backed now.
            EXPECT_EQ(s.doc.archivePath, s.target) << what;
            // The reload must recognise the layout that was written; the document does not change
            // kind by being saved.
            EXPECT_EQ(s.doc.kind, kind) << what;
            ASSERT_EQ(s.doc.entries.size(), 3) << what;
            for (const ImgEntry& e : s.doc.entries) {
                EXPECT_TRUE(e.data.isEmpty()) << what;
                EXPECT_GT(e.size, 0) << what;
            }
            // The replaced entry now reads as 2048 bytes instead of 12, because it comes from the
            // file in whole sectors.
            EXPECT_EQ(allEntryData(s.doc), (QList<QByteArray>{sectorPadded(firstData), sectorPadded(replacedData), addedData}))
                << what;
        }
    }
}

// Lets each position in the plan fail once. A fresh Scene per position keeps one failure from
// affecting the next, and the expected number of calls follows from the position.
TEST(SaveArchiveStaged, EachFailingMoveIsUndoneAndReported)
{
    for (ArchiveKind kind : kinds) {
        for (Where where : places) {
            // The temporary Scene exists just to count the moves and is gone, folder included,
            // before the loop builds its own.
            const int moves = planSize(Scene(kind, where));
            for (int failing = 1; failing <= moves; ++failing) {
                Scene s(kind, where);
                const std::string what = str(kindName(kind)) + " onto " + whereName(where) + ", move "
                    + std::to_string(failing);
                const QMap<QString, QByteArray> before = snapshot(s.dir.path());
                Renames renames({failing});
                const std::string message = messageOf([&] { saveArchiveStaged(s.doc, s.target); });

                ASSERT_GE(renames.calls.size(), failing) << what;
                const auto& [source, destination] = renames.calls[failing - 1];
                // The message names the move that failed, not an undo, and gives the system's text
                // followed by the errno, which is 16 for EBUSY on Linux.
                EXPECT_EQ(message, str("Cannot replace " + s.target + "\n" + source + " → " + destination + "\n")
                                       + std::strerror(EBUSY) + " (16)")
                    << what;
                // Every earlier move is undone, last first.
                ASSERT_EQ(renames.calls.size(), 2 * failing - 1) << what;
                // Walks outwards from the failed call. With failing at 4, index 3 failed, so index
                // 4 must reverse index 2, index 5 reverse index 1, and index 6 reverse index 0.
                for (int undo = 1; undo < failing; ++undo) {
                    const auto& done = renames.calls[failing - 1 - undo];
                    EXPECT_EQ(renames.calls[failing - 1 + undo], std::make_pair(done.second, done.first)) << what;
                }
                expectUntouched(s, before, what);
            }
        }
    }
}

// Covers the failure that comes latest: the moves have succeeded and the new archive is in place,
// but it cannot be opened. The save then has to take the new files out again and bring back the
// old ones.
TEST(SaveArchiveStaged, FailingReloadPutsThePreviousFilesBack)
{
    for (ArchiveKind kind : kinds) {
        for (Where where : places) {
            Scene s(kind, where);
            const std::string what = str(kindName(kind)) + " onto " + whereName(where);
            const QMap<QString, QByteArray> before = snapshot(s.dir.path());
            Renames renames;
            // Cut the verified archive down to its first sector just before it moves in, so
            // the reload finds its first entry outside the file.
            renames.before = [](const QString& source) {
                // Matching on the source name makes this fire once. When the same file is moved
                // back during the undo, its source is the target path. One sector is too short in
                // both layouts, since one.dff alone needs two.
                if (source.endsWith("/new.img"))
                    QFile::resize(source, 2048);
            };
            EXPECT_EQ(messageOf([&] { saveArchiveStaged(s.doc, s.target); }), "DIR entry outside IMG: one.dff") << what;
            // The complete plan runs and is then completely reversed, so a pair onto an existing
            // archive makes 8 calls. planSize gives the right count here because the undo has
            // already restored the target.
            EXPECT_EQ(renames.calls.size(), 2 * planSize(s)) << what;
            expectUntouched(s, before, what);
        }
    }
}

// The undo itself fails, so the previous files cannot all be put back. The staging folder then
// holds the only copy of something, and deleting it as usual would lose that copy.
TEST(SaveArchiveStaged, FailingUndoKeepsTheStagingFolderAndNamesIt)
{
    struct Case {
        ArchiveKind kind;
        Where where;
        // Two call numbers per case: the smaller is the forward move that fails, the larger the
        // undo that fails after it.
        QSet<int> failing;
        QStringList kept; // files the user finds in the staging folder
    };
    // VC onto itself: move 3 fails, undoing move 2 fails, undoing move 1 still runs.
    // VC onto another archive: move 4 fails, the undo of move 2 fails, and 3 and 1 are undone.
    const QList<Case> cases = {
        {ArchiveKind::ImgDir, Where::Itself, {3, 4}, {"new.dir", "new.img", "original.dir"}},
        {ArchiveKind::ImgDir, Where::Existing, {4, 6}, {"new.dir", "new.img", "original.dir"}},
        {ArchiveKind::ImgVer2, Where::Itself, {2, 3}, {"new.img", "original.img"}},
    };
    for (const Case& c : cases) {
        Scene s(c.kind, c.where);
        const std::string what = str(kindName(c.kind)) + " onto " + whereName(c.where);
        const QMap<QString, QByteArray> before = snapshot(s.dir.path());
        Renames renames(c.failing);
        const std::string message = messageOf([&] { saveArchiveStaged(s.doc, s.target); });

        const QStringList folders = stagingFolders(s.dir.path());
        ASSERT_EQ(folders.size(), 1) << what;
        const QString staging = s.dir.filePath(folders[0]);
        // This message takes the place of the usual one about the failed move, since where the
        // files are matters more to the user than which rename failed.
        EXPECT_EQ(message, str("Archive recovery incomplete. Keep the files in " + staging)) << what;
        // The smaller number is the failed forward move, so the count is the same as with a clean
        // undo: 5 calls for {3, 4} and 7 for {4, 6}. A failing undo must not stop the undos that
        // come after it.
        EXPECT_EQ(renames.calls.size(), 2 * *std::min_element(c.failing.begin(), c.failing.end()) - 1) << what;
        EXPECT_EQ(QDir(staging).entryList(QDir::Files, QDir::Name), c.kept) << what;

        // Nothing is lost: every previous file is at the target or in the staging folder.
        QMap<QString, QByteArray> now = snapshot(s.dir.path());
        // The .dir and .img of an archive have fixed names in the staging folder, so the extension
        // is enough to tell where a missing file should be. A file not involved in the swap is
        // simply found at its own path.
        for (auto it = before.begin(); it != before.end(); ++it) {
            const QString movedTo = folders[0] + (it.key().endsWith(".dir") ? "/original.dir" : "/original.img");
            EXPECT_TRUE(now.value(it.key()) == it.value() || now.value(movedTo) == it.value()) << what << str(it.key());
        }
        // The document is unchanged and whole: its handle still reads the previous archive
        // wherever it went, so Save as still works.
        EXPECT_EQ(s.doc.archivePath, s.docPath) << what;
        ASSERT_TRUE(s.doc.device->isOpen()) << what;
        EXPECT_EQ(allEntryData(s.doc), s.documentBytes()) << what;
        renames.failing.clear();
        // A new path needs nothing moved out of the way, so the rescue depends only on the entries
        // still being readable through the old handle.
        const QString rescue = s.dir.filePath("rescue.img");
        saveArchiveStaged(s.doc, rescue);
        EXPECT_EQ(allEntryData(s.doc), (QList<QByteArray>{sectorPadded(firstData), sectorPadded(replacedData), addedData}))
            << what;
        QDir(staging).removeRecursively();
    }
}

// A file handle that opens once and then refuses to open again.
class OpensOnce : public QFile {
public:
    using QFile::QFile;
    // The counter goes up on each call, so the first call reaches QFile::open and later ones
    // return false without touching the file.
    bool open(OpenMode mode) override { return !opened++ && QFile::open(mode); }

private:
    int opened = 0;
};

// Swaps in a handle that cannot be reopened. Had the save closed it at some point, expectUntouched
// would find the device shut.
TEST(SaveArchiveStaged, AFailedSwapOfItsOwnFileNeverClosesTheDocument)
{
    // The handle is never closed for the swap, so nothing has to be reopened, and no
    // recovery is claimed that did not happen.
    for (ArchiveKind kind : kinds) {
        Scene s(kind, Where::Itself);
        auto device = QSharedPointer<OpensOnce>::create(s.docPath);
        ASSERT_TRUE(device->open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        s.doc.device = device;
        const QMap<QString, QByteArray> before = snapshot(s.dir.path());
        // The last move of the plan fails, so the document's own file has already been moved away
        // and has to come back.
        Renames renames({planSize(s)});
        const std::string message = messageOf([&] { saveArchiveStaged(s.doc); });
        EXPECT_EQ(message.rfind(str("Cannot replace " + s.docPath + "\n"), 0), 0u) << message;
        expectUntouched(s, before, str(kindName(kind)));
    }
}

// Hands out different bytes once every entry has been read once, as a failing disk might.
class ChangesOnReread : public QFile {
public:
    // The caller states how many reads are to be truthful. It works as a count of entries only if
    // each entry is fetched in one read and nothing is buffered.
    ChangesOnReread(const QString& path, int entries) : QFile(path), stableReads(entries) {}

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = QFile::readData(data, maxSize);
        // Flips one bit in the last byte delivered. The length stays the same, so only a
        // comparison of the contents can notice it; an empty or failed read is passed on as it is.
        if (++reads > stableReads && n > 0)
            data[n - 1] ^= 0x20;
        return n;
    }

private:
    int stableReads;
    int reads = 0;
};

// The staged copy is compared with the document before a rename is made, so each mismatch here has
// to end with no recorded move and an unchanged folder.
TEST(SaveArchiveStaged, VerificationFailuresStopBeforeTheTarget)
{
    for (ArchiveKind kind : kinds) {
        for (Where where : {Where::Itself, Where::Existing}) {
            const std::string what = str(kindName(kind)) + " onto " + whereName(where);
            {
                Scene s(kind, where);
                // One truthful read is enough for the staged copy, as one.dff is the only
                // file-backed entry. The second read, made to verify it, then differs. The handle
                // is opened unbuffered so that Qt cannot answer the second read from memory.
                auto device = QSharedPointer<ChangesOnReread>::create(s.docPath, 1);
                ASSERT_TRUE(device->open(QIODevice::ReadOnly | QIODevice::Unbuffered));
                s.doc.device = device;
                const QMap<QString, QByteArray> before = snapshot(s.dir.path());
                Renames renames;
                EXPECT_EQ(messageOf([&] { saveArchiveStaged(s.doc, s.target); }), "IMG verification failed for one.dff")
                    << what;
                EXPECT_TRUE(renames.calls.isEmpty()) << what;
                // Checked by hand instead of through expectUntouched, which would read the entries
                // through this device and get altered bytes.
                EXPECT_EQ(snapshot(s.dir.path()), before) << what;
                EXPECT_TRUE(stagingFolders(s.dir.path()).isEmpty()) << what;
                EXPECT_TRUE(s.doc.device->isOpen()) << what;
            }
            {
                // A name outside Latin-1 cannot be stored as it is.
                Scene s(kind, where);
                // The euro sign has no Latin-1 code, so the name stored in the archive reads back
                // as something else. The data is fine; the name alone makes the verification fail.
                s.doc.entries[2].name = QStringLiteral("caf€.txd");
                const QMap<QString, QByteArray> before = snapshot(s.dir.path());
                EXPECT_EQ(messageOf([&] { saveArchiveStaged(s.doc, s.target); }),
                          "IMG verification failed for caf€.txd")
                    << what;
                s.doc.entries[2].name = "three.ifp";
                expectUntouched(s, before, what);
            }
        }
    }

    // A Vice City archive whose first entry starts with the VER2 signature reads back as
    // the other layout.
    Scene s(ArchiveKind::ImgDir, Where::Itself);
    s.doc.entries[0] = ImgEntry{"one.dff", 0, 0, ByteBuilder().ascii("VER2").u32(0).build(), 0, false};
    const QMap<QString, QByteArray> before = snapshot(s.dir.path());
    // No entry is named in this message, because the layout as a whole does not match, before
    // entries can be compared one by one.
    EXPECT_EQ(messageOf([&] { saveArchiveStaged(s.doc); }), "IMG verification failed");
    EXPECT_EQ(snapshot(s.dir.path()), before);
    EXPECT_TRUE(stagingFolders(s.dir.path()).isEmpty());
}

// Failures in the three stages before verification: writing the data, creating the staging folder
// and checking the entries. The first uses its own Scene per combination, the other two share one.
TEST(SaveArchiveStaged, FailuresBeforeTheSwapLeaveEverythingAsItWas)
{
    for (ArchiveKind kind : kinds) {
        for (Where where : places) {
            const std::string what = str(kindName(kind)) + " onto " + whereName(where);
            Scene s(kind, where);
            const QMap<QString, QByteArray> before = snapshot(s.dir.path());
            // Large enough to bypass the write buffer, so the write itself fails.
            s.doc.entries[2].data = QByteArray(100000, 'w');
            std::string message;
            {
                // The limit is confined to this block so that it no longer applies when the checks
                // below run.
                FileSizeLimit limit(50000);
                message = messageOf([&] { saveArchiveStaged(s.doc, s.target); });
            }
            EXPECT_EQ(message, std::string("Failed to write archive\n") + std::strerror(EFBIG)) << what;
            s.doc.entries[2].data = addedData;
            expectUntouched(s, before, what);
        }
    }

    Scene s(ArchiveKind::ImgDir, Where::NewPath);
    const QMap<QString, QByteArray> before = snapshot(s.dir.path());
    ASSERT_TRUE(writeFixtureFile(s.dir.filePath("plain"), "not a folder"));
    // The parent of this target is a plain file, so no staging folder can be created beside it.
    const QString inFile = s.dir.filePath("plain/x.img");
    const std::string staging = messageOf([&] { saveArchiveStaged(s.doc, inFile); });
    EXPECT_EQ(staging.rfind(str("Cannot stage " + inFile + "\n"), 0), 0u) << staging;
    // The exact reason is left open; the check is just that some text follows the first line.
    EXPECT_GT(staging.size(), str("Cannot stage " + inFile + "\n").size());

    // Messages of the writer pass through.
    s.doc.entries[1].name = "abcdefghijklmnopqrstuvwxy";
    EXPECT_EQ(messageOf([&] { saveArchiveStaged(s.doc, s.target); }), "Invalid entry: abcdefghijklmnopqrstuvwxy");
    s.doc.entries[1].name = "two.txd";
    // The snapshot was taken before this file was created, so it has to go before the folder is
    // compared with it.
    QFile::remove(s.dir.filePath("plain"));
    expectUntouched(s, before, "writer failures");
}

TEST(SaveArchiveStaged, AFolderAtTheTargetIsNeverMovedAway)
{
    // Moving a folder into the staging folder would delete it with the staging folder.
    for (ArchiveKind kind : kinds) {
        Scene s(kind, Where::NewPath);
        // Puts a folder with content where the new archive should go. The Scene itself chose a
        // path with nothing at it.
        QDir(s.dir.path()).mkpath("b.img/keep");
        ASSERT_TRUE(writeFixtureFile(s.dir.filePath("b.img/keep/file"), "kept"));
        const QMap<QString, QByteArray> before = snapshot(s.dir.path());
        Renames renames;
        const std::string message = messageOf([&] { saveArchiveStaged(s.doc, s.target); });
        EXPECT_EQ(message.rfind(str("Cannot replace " + s.target + "\n"), 0), 0u) << message;
        // Errno 17 is EEXIST on Linux. The message reads as if moving new.img into place had
        // failed, although no rename was attempted, as the empty call list below shows.
        EXPECT_NE(message.find(str("/new.img → " + s.target + "\n") + std::generic_category().message(17) + " (17)"),
                  std::string::npos)
            << message;
        EXPECT_TRUE(renames.calls.isEmpty());
        expectUntouched(s, before, str(kindName(kind)));
    }
}

TEST(SaveArchiveStaged, AnArchiveDeletedWhileOpenIsSavedFromItsHandle)
{
    // The open handle still reads the deleted file; treating the missing file as the target
    // would close that handle for good and lose the entries still in it.
    for (ArchiveKind kind : kinds) {
        for (Where where : {Where::Itself, Where::NewPath}) {
            const std::string what = str(kindName(kind)) + " onto " + whereName(where);
            Scene s(kind, where);
            // On Unix, removing a file takes away its name while an open handle keeps its data
            // alive. The handle is then the only source of one.dff.
            ASSERT_TRUE(QFile::remove(s.docPath));
            saveArchiveStaged(s.doc, s.target);
            EXPECT_EQ(s.doc.archivePath, s.target) << what;
            EXPECT_EQ(allEntryData(s.doc), (QList<QByteArray>{sectorPadded(firstData), sectorPadded(replacedData), addedData}))
                << what;
            const QByteArray expected =
                kind == ArchiveKind::ImgDir ? dirArchive(s.savedEntries()).img : ver2Archive(s.savedEntries());
            EXPECT_EQ(readFixtureFile(s.target), expected) << what;
            EXPECT_TRUE(stagingFolders(s.dir.path()).isEmpty()) << what;
        }
    }
}

// Three ways in which a document can fail to be open: no path, no device and a closed device. One
// message covers them, even when a separate target is given.
TEST(SaveArchiveStaged, NeedsAnOpenArchive)
{
    Scene s(ArchiveKind::ImgDir, Where::Itself);
    const std::string message = "Open an IMG before saving";
    ImgArchive noPath = s.doc;
    noPath.archivePath.clear();
    EXPECT_EQ(messageOf([&] { saveArchiveStaged(noPath); }), message);
    ImgArchive noDevice = s.doc;
    // The copy shares its device with s.doc, so resetting the pointer leaves the original handle
    // open. Closing the shared device has to wait until the last case for the same reason.
    noDevice.device.reset();
    EXPECT_EQ(messageOf([&] { saveArchiveStaged(noDevice, s.dir.filePath("b.img")); }), message);
    s.doc.device->close();
    EXPECT_EQ(messageOf([&] { saveArchiveStaged(s.doc, s.dir.filePath("b.img")); }), message);
    EXPECT_TRUE(stagingFolders(s.dir.path()).isEmpty());
    EXPECT_FALSE(QFile::exists(s.dir.filePath("b.img")));
}

} // namespace

namespace {

// Puts another version of the file at path by writing it beside and renaming it over, as
// editors and other archive tools save.
void replaceByRename(const QString& path, const QByteArray& bytes)
{
    // Once renamed, the ".other" file is gone, so it does not show up in later snapshots.
    ASSERT_TRUE(writeFixtureFile(path + ".other", bytes));
    // Calls std::rename directly because QFile::rename refuses to overwrite an existing file. It
    // also bypasses the hook, so this rename is neither counted nor recorded by Renames. The path
    // now leads to a new file while open handles still read the old one.
    ASSERT_EQ(std::rename(QFile::encodeName(path + ".other").constData(), QFile::encodeName(path).constData()), 0);
}

// Lets another program replace the archive while the save is writing its staged copy.
class ReplacedWhileWriting : public QFile {
public:
    ReplacedWhileWriting(const QString& path, std::function<void()> change) : QFile(path), change(std::move(change)) {}

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // Runs the change on the first read and then clears it, so it happens once. The read that
        // follows still delivers the old bytes, because the handle stays with the file it opened.
        if (change) {
            change();
            change = {};
        }
        return QFile::readData(data, maxSize);
    }

private:
    std::function<void()> change;
};

// Distinguishes two kinds of outside change. After a rename the handle still reads the old
// archive, so the edits can be saved elsewhere; after a write in place the old bytes are gone, so
// saving to a new path is refused as well.
TEST(SaveArchiveStaged, AnArchiveChangedByAnotherProgramIsNeverReplaced)
{
    const QByteArray other = ver2Archive({{"theirs.dff", "their work"}});
    struct Case {
        const char* what;
        Where where;
        std::function<void(Scene&)> change;
        // Selects the expected message: true where the bytes behind the open handle have changed.
        bool inPlace;
    };
    const QList<Case> cases = {
        {"replaced by rename", Where::Itself, [&](Scene& s) { replaceByRename(s.docPath, other); }, false},
        {"companion replaced", Where::Itself,
         [&](Scene& s) {
             // A VER2 archive has no companion, so for that layout this case falls back to
             // replacing the archive itself.
             if (s.kind == ArchiveKind::ImgDir)
                 replaceByRename(s.dir.filePath("a.dir"), dirBytes({{0, 1, "theirs.dff"}}));
             else
                 replaceByRename(s.docPath, other);
         },
         false},
        {"written in place", Where::Itself,
         [&](Scene& s) {
             QFile file(s.docPath);
             // Appending changes the file's size as well as its time.
             ASSERT_TRUE(file.open(QIODevice::Append));
             file.write(QByteArray(2048, 'x'));
         },
         true},
        {"written in place, saved as", Where::NewPath,
         [&](Scene& s) {
             QFile file(s.docPath);
             // ReadWrite does not truncate, so 11 bytes at the start are overwritten and the size
             // stays the same. The modification time is then the clue that is left.
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             file.write("overwritten");
         },
         true},
    };
    for (ArchiveKind kind : kinds) {
        for (const Case& c : cases) {
            const std::string what = str(kindName(kind)) + ", " + c.what;
            Scene s(kind, c.where);
            // File times can be coarse; make sure a change shows in them.
            QFile(s.docPath).setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
            // Opened again after the time was set back, or that adjustment itself would look like
            // an outside change. This discards the edits made by the Scene, so they are repeated
            // below.
            s.doc = readImgArchive(s.docPath);
            s.doc.entries[1] = ImgEntry{"two.txd", 0, 0, replacedData, 0, false};
            s.doc.entries.append(ImgEntry{"three.ifp", 0, 0, addedData, 0, false});
            c.change(s);
            // Taken after the outside change: what must survive is the other program's version,
            // not the original.
            const QMap<QString, QByteArray> before = snapshot(s.dir.path());
            Renames renames;
            const std::string message = messageOf([&] { saveArchiveStaged(s.doc, s.target); });
            const std::string expected = c.inPlace
                ? " was changed by another program after it was opened, so its entries can no longer be read as they "
                  "were.\nNothing was saved. Reopen the archive to see its new content."
                : " was changed by another program after it was opened.\nNothing was saved. Use Save as to write your "
                  "edits to a new file.";
            // The message names the opened archive even where its companion .dir is the file that
            // was replaced.
            EXPECT_EQ(message, str(s.docPath) + expected) << what;
            EXPECT_TRUE(renames.calls.isEmpty()) << what;
            EXPECT_EQ(snapshot(s.dir.path()), before) << what;
            EXPECT_TRUE(stagingFolders(s.dir.path()).isEmpty()) << what;
        }
    }

    // A change while the staged copy is written is caught by the check just before the swap.
    for (ArchiveKind kind : kinds) {
        Scene s(kind, Where::Itself);
        const QString path = s.docPath;
        auto device = QSharedPointer<ReplacedWhileWriting>::create(path, [&] { replaceByRename(path, other); });
        ASSERT_TRUE(device->open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        // The replacement happens during the first entry read, so the file is still as it was
        // opened when the save begins.
        s.doc.device = device;
        Renames renames;
        EXPECT_NE(messageOf([&] { saveArchiveStaged(s.doc); }).find("was changed by another program"), std::string::npos);
        EXPECT_TRUE(renames.calls.isEmpty());
        EXPECT_EQ(readFixtureFile(path), other);
        EXPECT_TRUE(stagingFolders(s.dir.path()).isEmpty());
    }
}

// Lets another program write into the archive in place at the read numbered `at` (from 1):
// after the staged copy was written and before it is compared.
class WrittenInPlaceAtRead : public QFile {
public:
    // Takes the number of the read to disturb and the position in the file to write at, so that
    // the write can hit the very entry being read.
    WrittenInPlaceAtRead(const QString& path, int at, qint64 offset) : QFile(path), at(at), offset(offset) {}

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // The second handle is closed at the end of this block, which flushes its bytes before the
        // read below. Both handles refer to the same file, so that read sees the change. EXPECT is
        // used because ASSERT cannot be used in a function that returns a value.
        if (++reads == at) {
            QFile other(fileName());
            EXPECT_TRUE(other.open(QIODevice::ReadWrite) && other.seek(offset));
            other.write("theirs");
        }
        return QFile::readData(data, maxSize);
    }

private:
    int at;
    qint64 offset;
    int reads = 0;
};

// Covers the gaps that remain after the checks made before the swap: a file replaced just before
// its own rename, and a file written to between copying and comparing.
TEST(SaveArchiveStaged, AnotherProgramsChangeDuringTheSaveIsKeptAndNamed)
{
    const QByteArray other = ver2Archive({{"theirs.dff", "their work"}});
    for (ArchiveKind kind : kinds) {
        for (Where where : {Where::Itself, Where::Existing}) {
            for (const char* moved : {"a.img", "a.dir"}) {
                if (kind == ArchiveKind::ImgVer2 && QString(moved) == "a.dir")
                    continue;
                const std::string what = str(kindName(kind)) + ", " + whereName(where) + ", " + moved;
                // Between the last check and the rename that moves it into the staging folder,
                // the file at the target is replaced: that file is put back, not thrown away.
                Scene s(kind, where);
                // The name in `moved` stands for a role, the archive or its companion. When saving
                // onto c.img, it is c.img or c.dir that gets replaced, not a file of the opened
                // document.
                const QString replaced = where == Where::Itself ? s.dir.filePath(moved)
                                         : QString(moved) == "a.img" ? s.target
                                                                     : companionDirPath(s.target);
                Renames renames;
                renames.before = [&](const QString& source) {
                    // Fires once, when the file is about to leave its place; in the undo the
                    // source is the copy in the staging folder. If the .dir is the file replaced,
                    // the .img has already been moved and must be put back too.
                    if (source == replaced)
                        replaceByRename(replaced, other);
                };
                const std::string message = messageOf([&] { saveArchiveStaged(s.doc, s.target); });
                EXPECT_EQ(message,
                          str(replaced)
                              + " was changed by another program during the save.\nNothing was saved and its new "
                                "version was left in place. Reopen it to see the change, or use Save as.")
                    << what;
                EXPECT_EQ(readFixtureFile(replaced), other) << what;
                EXPECT_TRUE(stagingFolders(s.dir.path()).isEmpty()) << what;
                // For a save onto itself with a.img replaced, the document's old file no longer
                // has a name, yet the handle still reads it.
                EXPECT_EQ(allEntryData(s.doc), s.documentBytes()) << what;
            }
        }
    }

    // Written to in place after its staged copy was made: the comparison fails because of the
    // other program, and says so.
    for (ArchiveKind kind : kinds) {
        Scene s(kind, Where::Itself);
        QFile(s.docPath).setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
        s.doc = readImgArchive(s.docPath);
        // The third entry is left out here; what matters is that one.dff remains the one entry
        // read from the file, so that read 2 is the comparison.
        s.doc.entries[1] = ImgEntry{"two.txd", 0, 0, replacedData, 0, false};
        // The staged copy reads the one file-backed entry once; the comparison reads it again.
        auto device = QSharedPointer<WrittenInPlaceAtRead>::create(s.docPath, 2, s.doc.entries[0].offset);
        ASSERT_TRUE(device->open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        s.doc.device = device;
        Renames renames;
        EXPECT_EQ(messageOf([&] { saveArchiveStaged(s.doc); }),
                  str(s.docPath)
                      + " was changed by another program after it was opened, so its entries can no longer be read "
                        "as they were.\nNothing was saved. Reopen the archive to see its new content.")
            << str(kindName(kind));
        EXPECT_TRUE(renames.calls.isEmpty());
        EXPECT_TRUE(stagingFolders(s.dir.path()).isEmpty());
    }
}

// A small file system of its own mounted over folder while it lives (root only).
struct SmallFileSystem {
    // Declare the folder's QTemporaryDir before this object, so that the unmount comes before the
    // folder is deleted.
    QString folder;
    bool mounted = false;
    SmallFileSystem(const QString& folder, int kilobytes) : folder(folder)
    {
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
        // Without root no mount is tried and mounted stays false, which tells the test to skip and
        // the destructor to do nothing.
        mounted = geteuid() == 0
            && ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallFileSystem()
    {
        if (mounted)
            ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
    }
    // Fills what is left, so the next write of any size fails.
    void fill() const
    {
        QFile filler(folder + "/filler");
        // Unbuffered, so that a write reports lack of space in its own return value and ends the
        // loop below.
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
        filler.write("f", 1);
    }
};

// The archive has to be written and opened before the disk is filled. Its one entry then comes
// from memory, so the save fails for want of space and not because of a read.
TEST(SaveArchiveStaged, AFullDiskIsNamedAsSuch)
{
    QTemporaryDir outer;
    SmallFileSystem disk(outer.path(), 256);
    if (!disk.mounted)
        GTEST_SKIP() << "needs root to mount a small tmpfs over " << str(outer.path());
    const QString path = outer.filePath("a.img");
    ASSERT_TRUE(writeFixtureFile(path, ver2Archive({{"one.dff", "one"}})));
    ImgArchive doc = readImgArchive(path);
    doc.entries[0] = ImgEntry{"one.dff", 0, 0, "edited", 0, false};
    disk.fill();
    EXPECT_EQ(messageOf([&] { saveArchiveStaged(doc); }),
              str("Cannot stage " + path + "\n") + std::strerror(ENOSPC));
    EXPECT_EQ(readFixtureFile(path), ver2Archive({{"one.dff", "one"}}));
    EXPECT_TRUE(stagingFolders(outer.path()).isEmpty());
}

TEST(SaveArchiveStaged, ASecondSaveOfTheSameFileWaitsThenRefuses)
{
    for (Where where : {Where::Itself}) {
        Scene s(ArchiveKind::ImgVer2, where);
        const QMap<QString, QByteArray> before = snapshot(s.dir.path());
        // Holds the lock that a running save would hold. A second QLockFile on the same path is
        // refused even within one process.
        QLockFile other(saveLockPath(s.target));
        ASSERT_TRUE(other.lock());
        Renames renames;
        EXPECT_EQ(messageOf([&] { saveArchiveStaged(s.doc, s.target); }),
                  str("Another save of " + s.target
                      + " is still running.\nNothing was saved. Try again when it has finished, or use Save as."));
        EXPECT_TRUE(renames.calls.isEmpty());
        EXPECT_EQ(allEntryData(s.doc), s.documentBytes());
        other.unlock();
        // Compared after the unlock, which removes the lock file, so that the file cannot count as
        // a difference.
        EXPECT_EQ(snapshot(s.dir.path()), before);

        // Released while the second save waits: that save goes ahead.
        ASSERT_TRUE(other.lock());
        // The lock is released from another thread because the save blocks this one. The test
        // relies on the save waiting longer than these 300 ms.
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            other.unlock();
        });
        EXPECT_EQ(messageOf([&] { saveArchiveStaged(s.doc, s.target); }), "<no error>");
        // The thread uses `other` by reference, so it has to finish before that object goes out of
        // scope.
        release.join();
        EXPECT_EQ(readFixtureFile(s.target), ver2Archive(s.savedEntries()));
        EXPECT_FALSE(QFile::exists(saveLockPath(s.target)));
    }
}

// The swap puts newly created files in place of the old ones, so mode and owner would be lost
// unless the save carried them over.
TEST(SaveArchiveStaged, TheNewFilesKeepPermissionsAndOwner)
{
    // Root may hand files to another owner, as an archive shared between users would be.
    const bool canChown = geteuid() == 0;
    for (ArchiveKind kind : kinds) {
        Scene s(kind, Where::Itself);
        const QByteArray img = QFile::encodeName(s.docPath);
        const QByteArray dirFile = QFile::encodeName(s.dir.filePath("a.dir"));
        // The .img gets 0600 and the .dir 0640, so giving both new files the mode of one of them
        // would be noticed.
        ASSERT_EQ(::chmod(img.constData(), 0600), 0);
        if (kind == ArchiveKind::ImgDir)
            ASSERT_EQ(::chmod(dirFile.constData(), 0640), 0);
        if (canChown) {
            ASSERT_EQ(::chown(img.constData(), 1234, 4321), 0);
            if (kind == ArchiveKind::ImgDir)
                ASSERT_EQ(::chown(dirFile.constData(), 1234, 4321), 0);
        }
        s.doc = readImgArchive(s.docPath);
        s.doc.entries[1] = ImgEntry{"two.txd", 0, 0, replacedData, 0, false};
        saveArchiveStaged(s.doc);
        struct stat info;
        ASSERT_EQ(::stat(img.constData(), &info), 0);
        // The mask drops the file type bits and keeps the permissions with the setuid, setgid and
        // sticky bits.
        EXPECT_EQ(info.st_mode & 07777, 0600u) << str(kindName(kind));
        if (canChown)
            EXPECT_EQ(std::pair(info.st_uid, info.st_gid), std::pair(uid_t(1234), gid_t(4321))) << str(kindName(kind));
        if (kind == ArchiveKind::ImgDir) {
            ASSERT_EQ(::stat(dirFile.constData(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, 0640u);
        }
        EXPECT_EQ(readEntryData(s.doc, 1), sectorPadded(replacedData));
    }
}

// Renaming needs write permission on the folder, not on the file, so the swap would succeed in
// spite of mode 0444. The save has to look at the file's own permissions before it moves anything,
// for the .dir as well as the .img.
TEST(SaveArchiveStaged, AReadOnlyArchiveIsRefusedWithAPointerToSaveAs)
{
    for (ArchiveKind kind : kinds) {
        for (const char* file : {"a.img", "a.dir"}) {
            if (kind == ArchiveKind::ImgVer2 && QString(file) == "a.dir")
                continue;
            Scene s(kind, Where::Itself);
            const QString locked = s.dir.filePath(file);
            ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0444), 0);
            const QMap<QString, QByteArray> before = snapshot(s.dir.path());
            Renames renames;
            EXPECT_EQ(messageOf([&] { saveArchiveStaged(s.doc); }),
                      str("Cannot replace " + locked + "\n") + std::strerror(EACCES)
                          + "\nUse Save as to write your edits to another file.");
            EXPECT_TRUE(renames.calls.isEmpty());
            expectUntouched(s, before, file);
        }
    }
}

// Renaming a new file onto the link would replace the link itself and leave the real archive with
// its old content.
TEST(SaveArchiveStaged, AnArchiveOpenedThroughALinkIsSavedToTheLinkedFile)
{
    for (ArchiveKind kind : kinds) {
        Scene s(kind, Where::NewPath);
        // The archive really lives in store/; the working folder holds links to it.
        QDir(s.dir.path()).mkdir("store");
        const QString real = s.dir.filePath("store/a.img");
        ASSERT_TRUE(QFile::rename(s.docPath, real));
        ASSERT_TRUE(QFile::link(real, s.docPath));
        if (kind == ArchiveKind::ImgDir) {
            ASSERT_TRUE(QFile::rename(s.dir.filePath("a.dir"), s.dir.filePath("store/a.dir")));
            ASSERT_TRUE(QFile::link(s.dir.filePath("store/a.dir"), s.dir.filePath("a.dir")));
        }
        // The handle made by the Scene dates from before the move, so the archive is opened again
        // by way of the link.
        s.doc = readImgArchive(s.docPath);
        s.doc.entries[1] = ImgEntry{"two.txd", 0, 0, replacedData, 0, false};
        Renames renames;
        saveArchiveStaged(s.doc);

        EXPECT_EQ(QFileInfo(s.docPath).symLinkTarget(), real);
        const QList<FixtureEntry> saved = {{"one.dff", sectorPadded(firstData)}, {"two.txd", replacedData}};
        if (kind == ArchiveKind::ImgDir) {
            EXPECT_EQ(QFileInfo(s.dir.filePath("a.dir")).symLinkTarget(), s.dir.filePath("store/a.dir"));
            EXPECT_EQ(readFixtureFile(real), dirArchive(saved).img);
            EXPECT_EQ(readFixtureFile(s.dir.filePath("store/a.dir")), dirArchive(saved).dir);
        } else {
            EXPECT_EQ(readFixtureFile(real), ver2Archive(saved));
        }
        // Staged beside the real file, and the document goes on under the name it was opened by.
        EXPECT_TRUE(renames.calls.last().first.startsWith(s.dir.filePath("store/KLVN-save-")));
        EXPECT_EQ(s.doc.archivePath, s.docPath);
        EXPECT_EQ(readEntryData(s.doc, 1), sectorPadded(replacedData));
    }
}

// An empty entry has no bytes to read, copy or pad, and must come back empty instead of as a
// sector of zeros. The added third entry gives the save something to change.
TEST(SaveArchiveStaged, AnArchiveWithEmptyEntriesSavesOntoItself)
{
    for (ArchiveKind kind : kinds) {
        QTemporaryDir dir;
        const QList<FixtureEntry> entries = {{"empty.dat", ""}, {"a.dat", "a"}};
        const QString path =
            kind == ArchiveKind::ImgDir ? putDirArchive(dir, "a", entries) : putVer2Archive(dir, "a", entries);
        ImgArchive archive = readImgArchive(path);
        archive.entries.append(ImgEntry{"b.dat", 0, 0, "b", 0, false});
        saveArchiveStaged(archive);
        EXPECT_EQ(allEntryData(archive), (QList<QByteArray>{{}, sectorPadded("a"), sectorPadded("b")}));
    }
}

TEST(SaveArchiveStaged, ReportsItsStepsInOrderWithWhatEachCounts)
{
    for (ArchiveKind kind : kinds) {
        Scene s(kind, Where::Itself);
        RecordingProgress progress;
        // An empty destination means the document's own file, as does leaving the argument out.
        saveArchiveStaged(s.doc, {}, progress);
        // The first entry is read from its file, sector padded; the others are in memory.
        const std::int64_t bytes = sectorPadded(firstData).size() + replacedData.size() + addedData.size();
        ASSERT_EQ(progress.names(), QStringList({"Writing entries", "Verifying", "Replacing the archive"}))
            << str(kindName(kind));
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(progress.steps[i].total, bytes);
            EXPECT_EQ(progress.steps[i].done, bytes);
            EXPECT_EQ(progress.steps[i].unit, ProgressUnit::Bytes);
            EXPECT_TRUE(progress.steps[i].cancellable);
        }
        // The swap has no total to count towards and offers no cancelling, since stopping between
        // two renames would leave a mixture of old and new files.
        EXPECT_EQ(progress.steps[2].total, 0);
        EXPECT_FALSE(progress.steps[2].cancellable);
        EXPECT_FALSE(progress.pressed);
    }
}

TEST(SaveArchiveStaged, CancelledWhileStagingOrVerifyingLeavesEverythingAsItWas)
{
    struct Case {
        QString step;
        std::int64_t after; // bytes of the step done when Cancel is pressed
    };
    // At the start of each step, after its first entry, and during its last one.
    const QList<Case> cases = {{"Writing entries", 0}, {"Writing entries", 1}, {"Writing entries", 4096 + 12},
                               {"Verifying", 0},       {"Verifying", 1},       {"Verifying", 4096 + 12}};
    for (ArchiveKind kind : kinds) {
        for (Where where : places) {
            for (const Case& c : cases) {
                Scene s(kind, where);
                const std::string what = str(kindName(kind)) + " onto " + whereName(where) + ", " + str(c.step) + " after "
                    + std::to_string(c.after);
                const QMap<QString, QByteArray> before = snapshot(s.dir.path());
                RecordingProgress progress;
                progress.cancelAt = {c.step, c.after};
                Renames renames;
                // Cancelling arrives as its own exception type, so a caller can tell it from a
                // failed save.
                EXPECT_THROW(saveArchiveStaged(s.doc, s.target, progress), Cancelled) << what;
                EXPECT_TRUE(renames.calls.isEmpty()) << what;
                // A step after the cancelled one must not even be announced.
                EXPECT_EQ(progress.names().last(), c.step) << what;
                expectUntouched(s, before, what);
            }
        }
    }
}

TEST(SaveArchiveStaged, OnceTheSwapHasBegunItNoLongerAsksWhetherToStop)
{
    for (ArchiveKind kind : kinds) {
        Scene s(kind, Where::Itself);
        RecordingProgress progress;
        progress.cancelAt = {"Replacing the archive", 0};
        saveArchiveStaged(s.doc, {}, progress);
        // Proves that Cancel really was pressed during the swap. Without this check the test would
        // pass even if the press had not taken place.
        EXPECT_TRUE(progress.pressed);
        EXPECT_EQ(allEntryData(s.doc), (QList<QByteArray>{sectorPadded(firstData), sectorPadded(replacedData), addedData}));
        // Opened afresh from the disk, so this checks the finished file and not just the document
        // in memory.
        EXPECT_EQ(readImgArchive(s.docPath).entries.size(), 3);
        EXPECT_TRUE(stagingFolders(s.dir.path()).isEmpty());
    }
}

} // namespace
