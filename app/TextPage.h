#pragma once

#include "app/Page.h"

#include <QString>

#include <cstdint>

class MainWindow;

// Entries of the games' text formats (.txt, .ide, .ipl, .dat, .cfg): their text, read-only.
// The files are plain ASCII, read here as Latin-1 so that every byte stands for one character;
// bytes that are no text show as U+FFFD. A large entry shows its first TextShownBytes only.
class TextPage : public Page {
public:
    explicit TextPage(MainWindow& shell);

    void showEntry(int index) override;
    // Lets go of the text of the last entry.
    void reset() override;

private:
    MainWindow& shell;
};

// How much of an entry the text page reads and shows.
inline constexpr std::int64_t TextShownBytes = 1024 * 1024;

// The text of bytes as the text page shows it: Latin-1, line ends as in the file (CR LF and
// CR become line breaks), tabs kept, every other control character as U+FFFD, and the NUL
// padding an archive adds after an entry's last byte dropped.
QString entryText(const QByteArray& bytes);
