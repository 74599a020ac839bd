// What one step of the undo history costs on a 16,000-entry archive opened from disk. A step
// keeps the entry list as it was; the edit's first write then copies the list (references to
// the names and bytes, never the bytes themselves). Timed: recording a step plus that edit,
// against the same edit without a history, against copying the entry names into a list, and
// against the entry list refresh the window does after every entry edit. Memory: the heap a
// kept step holds, against a list of the entry names and against the entries' bytes.
#include "Timing.h"
#include "app/EditHistory.h"
#include "app/MainWindow.h"
#include "archive/EntryImport.h"
#include "archive/ImgWriter.h"

#include <QApplication>
#include <QStringList>
#include <QTemporaryDir>

#include <malloc.h>

#include <cstdio>

namespace {

constexpr int Entries = 16000; // as many as the San Andreas game's largest archive
constexpr int Rounds = 200;

std::size_t heapInUse()
{
    return mallinfo2().uordblks;
}

// One edit of the document's entries: entry index gets new in-memory bytes.
void replaceOne(QList<ImgEntry>& entries, int round)
{
    const int index = round % Entries;
    entries[index] = inMemoryEntry(entries.at(index).name, QByteArray::number(round));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir(QStringLiteral("/tmp/klvn-bench-undo-XXXXXX"));
    if (!dir.isValid())
        return 1;
    const QString path = dir.filePath(QStringLiteral("sa.img"));
    qint64 dataBytes = 0;
    {
        ImgArchive archive;
        archive.kind = ArchiveKind::ImgVer2;
        for (int i = 0; i < Entries; ++i) {
            ImgEntry e;
            e.name = QStringLiteral("entry%1.dat").arg(i);
            e.data = QByteArray(1 + i % 2000, char(i));
            dataBytes += e.data.size();
            archive.entries.append(e);
        }
        writeImgArchive(archive, path);
    }

    MainWindow window;
    window.open(path);
    // The window's document as its edits see it; the first edit below unshares it once.
    Document document = window.openDocument();
    if (document.archive.entries.size() != Entries)
        return 1;

    // A step and the edit after it, as the window records them; every step stays in the history.
    EditHistory history;
    int round = 0;
    const std::size_t heapBefore = heapInUse();
    const double stepMs = medianMs([&] {
        const EditState before{document.archive.entries, document.modified, document.currentIndex, -1};
        replaceOne(document.archive.entries, round++);
        recordEdit(history, {QStringLiteral("Replace entry"), before,
                             {document.archive.entries, true, document.currentIndex, -1}});
    }, Rounds);
    const double stepBytes = double(heapInUse() - heapBefore) / double(history.done.size());

    // The same edit without a history: the list is not shared, nothing is copied.
    QList<ImgEntry> alone = document.archive.entries;
    alone.detach();
    const double plainMs = medianMs([&] { replaceOne(alone, round++); }, Rounds);

    QList<QStringList> kept;
    kept.reserve(Rounds + 1);
    const std::size_t namesBefore = heapInUse();
    const double namesMs = medianMs([&] {
        QStringList names;
        names.reserve(Entries);
        for (const ImgEntry& entry : document.archive.entries)
            names.append(entry.name);
        kept.append(names);
    }, Rounds);
    const double namesBytes = double(heapInUse() - namesBefore) / double(kept.size());

    const double refreshMs = medianMs([&] { window.refreshEntryList(round++ % Entries); }, 20);

    std::printf("%d entries, %zu bytes per entry record; %d steps kept\n", Entries, sizeof(ImgEntry),
                int(history.done.size()));
    std::printf("step + edit   %8.4f ms   ratio to the edit without a history %7.1fx, to copying the names %5.2fx, "
                "to the window's entry list refresh %6.4fx (refresh %.1f ms)\n",
                stepMs, stepMs / plainMs, stepMs / namesMs, stepMs / refreshMs, refreshMs);
    std::printf("memory per kept step %8.0f bytes   ratio to a list of the names %5.2fx, "
                "to the entries' bytes %6.4fx (%lld bytes)\n",
                stepBytes, stepBytes / namesBytes, stepBytes / double(dataBytes), static_cast<long long>(dataBytes));
    return 0;
}
