/*
 * Turns the start of an archive entry into read-only text and puts it into the shell's preview.
 * The page keeps no copy: showEntry fills the shell's text view and reset empties it.
 */
#include "app/TextPage.h"

#include "app/MainWindow.h"
#include "archive/ImgArchive.h"
#include "renderware/Progress.h"

#include <QLabel>
#include <QPlainTextEdit>

namespace {

const QChar NotText(0xFFFD);

// CR is absent because entryText handles it first; 0x7F to 0x9F are control characters in Latin-1.
bool isShownAsIs(uchar byte)
{
    return byte == '\t' || byte == '\n' || (byte >= 0x20 && byte < 0x7F) || byte >= 0xA0;
}

} // namespace

QString entryText(const QByteArray& bytes)
{
    // Only NULs at the end count as padding; one between other bytes becomes U+FFFD. The bytes of
    // "a", CR, LF, "b", NUL, NUL give end 4 and the text "a", line break, "b".
    qsizetype end = bytes.size();
    while (end > 0 && bytes[end - 1] == '\0')
        --end;
    QString text;
    text.reserve(end);
    for (qsizetype at = 0; at < end; ++at) {
        const uchar byte = uchar(bytes[at]);
        if (byte == '\r') {
            text += QLatin1Char('\n');
            if (at + 1 < end && bytes[at + 1] == '\n')
                ++at;
        } else {
            text += isShownAsIs(byte) ? QChar(byte) : NotText;
        }
    }
    return text;
}

TextPage::TextPage(MainWindow& shell)
    : shell(shell)
{
}

void TextPage::showEntry(int index)
{
    const Document& document = shell.openDocument();
    const ImgEntry& entry = document.archive.entries.at(index);
    // An entry with size 0 is measured by the data it holds in memory.
    const std::int64_t total = entry.size ? entry.size : entry.data.size();
    QString text = entryText(readEntryStart(document.archive, index, TextShownBytes));
    if (total > TextShownBytes)
        text += QStringLiteral("\n\n[Only the first %1 of %2 are shown. Extract saves the whole entry.]")
                    .arg(progressCount(TextShownBytes, ProgressUnit::Bytes), progressCount(total, ProgressUnit::Bytes));
    const PreviewArea& preview = shell.previewArea();
    preview.textView->setPlainText(text);
    shell.showPreviewPage(PreviewPage::Text);
    preview.footerLabel->setText(QStringLiteral("Read-only text    •    Use Extract to save a copy"));
}

void TextPage::reset()
{
    shell.previewArea().textView->clear();
}
