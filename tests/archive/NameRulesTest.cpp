/*
 * Checks the rules for names: replacing characters that a file name cannot hold, testing length
 * and character set, and refusing a name another block of the same package has. The validators
 * report through exceptions, which `failure` turns into text, so an accepted name compares equal
 * to an empty string. validateBlockName takes its length limit from the kind of package and
 * applies the plain name rules before it looks for duplicates, so the tests build one block list
 * of each kind.
 */
#include "archive/NameRules.h"

#include "renderware/BlockList.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

// The message a failed name check carries, empty when the name passes.
QString failure(const std::function<void()>& check)
{
    // Catches std::runtime_error and what derives from it; another exception type would leave the
    // helper and fail the test.
    try {
        check();
    } catch (const std::runtime_error& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

TEST(SanitiseFileName, ReplacesForbiddenCharactersAndFolderNames)
{
    // Each forbidden character becomes one underscore, so the length is kept: the tab, 0x1f and
    // zero in the third case give three of them. Only an empty name, "." and ".." are swapped
    // whole for "asset"; "..." passes unchanged.
    const struct {
        QString name;
        QString expected;
    } cases[] = {
        {"ped.txd", "ped.txd"},
        {"a\\b/c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
        {QString("tab\there") + QChar(0x1f) + QChar(0) + "x", "tab_here__x"},
        {QString(QChar(0x7f)) + " ~!", QString(QChar(0x7f)) + " ~!"}, // DEL and the rest of ASCII stay
        {"..", "asset"},
        {".", "asset"},
        {"", "asset"},
        {"...", "..."},
        {"/", "_"},
        {"ünïcode.mp3", "ünïcode.mp3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sanitiseFileName(c.name), c.expected) << c.name.toStdString();
}

TEST(ValidateName, AcceptsOnlyShortPlainAsciiNames)
{
    const QString message23 = "Use 1 to 23 ASCII characters without path separators.";
    // The limit counts the extension: 19 letters plus ".txd" make 23 and pass, one more letter
    // fails. A space is accepted inside a name but not at either end. All refusals share one
    // message, so a case shows that a name is refused, not by which rule.
    const struct {
        QString name;
        int longest;
        bool valid;
    } cases[] = {
        {"abcdefghijklmnopqrs.txd", 23, true},   // exactly 23
        {"abcdefghijklmnopqrst.txd", 23, false}, // 24
        {"a", 23, true},
        {"", 23, false},
        {".", 23, false},
        {"..", 23, false},
        {"asset", 23, true},
        {"name.txd ", 23, false},
        {" name.txd", 23, false},
        {"na me.txd", 23, true},
        {"name\t", 23, false},
        {"café.txd", 23, false},  // Latin-1 but not ASCII
        {"雨.txd", 23, false},
        {"dir/name", 23, false},
        {"dir\\name", 23, false},
        {"c:name", 23, false},
        {"a?b", 23, false},
        {QString("a") + QChar(1), 23, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failure([&] { validateName(c.name, c.longest); }), c.valid ? QString() : message23)
            << c.name.toStdString();

    // The limit is part of the message.
    EXPECT_EQ(failure([] { validateName(QString(20, 'x'), 19); }),
              "Use 1 to 19 ASCII characters without path separators.");
    // The limit itself is allowed: 19 characters pass where 20 failed.
    EXPECT_EQ(failure([] { validateName(QString(19, 'x'), 19); }), "");
    EXPECT_EQ(failure([] { validateName(QString(32, 'x'), 31); }),
              "Use 1 to 31 ASCII characters without path separators.");
}

TEST(ValidateBlockName, UsesThePackageLimitAndRefusesOtherBlocksNamesInAnyCase)
{
    BlockList dictionary;
    // A leading part that is not empty marks the list as a dictionary, with a limit of 31. The
    // animation list leaves it empty and gets 23.
    dictionary.leading = QByteArray(12, '\0');
    dictionary.blocks = {{"Grass", {}}, {"road", {}}, {"Sky", {}}};
    BlockList animations;
    animations.blocks = {{"walk", {}}, {"Run", {}}};
    const QString exists = "This name already exists.";

    EXPECT_EQ(failure([&] { validateBlockName(dictionary, QString(31, 't'), 0); }), "");
    EXPECT_EQ(failure([&] { validateBlockName(dictionary, QString(32, 't'), 0); }),
              "Use 1 to 31 ASCII characters without path separators.");
    EXPECT_EQ(failure([&] { validateBlockName(animations, QString(23, 'c'), 0); }), "");
    EXPECT_EQ(failure([&] { validateBlockName(animations, QString(24, 'c'), 0); }),
              "Use 1 to 23 ASCII characters without path separators.");

    // The last argument is the index of the block being renamed, which is left out of the
    // comparison. "ROAD" for block 0 therefore collides with block 1, and "sky" for block 1 with
    // block 2.
    EXPECT_EQ(failure([&] { validateBlockName(dictionary, "ROAD", 0); }), exists);
    EXPECT_EQ(failure([&] { validateBlockName(dictionary, "sky", 1); }), exists);
    EXPECT_EQ(failure([&] { validateBlockName(animations, "run", 0); }), exists);
    // A block may take its own name in another case.
    EXPECT_EQ(failure([&] { validateBlockName(dictionary, "GRASS", 0); }), "");
    EXPECT_EQ(failure([&] { validateBlockName(animations, "RUN", 1); }), "");
    // A new block (no index of its own) collides with every existing one.
    EXPECT_EQ(failure([&] { validateBlockName(animations, "Walk", -1); }), exists);
    EXPECT_EQ(failure([&] { validateBlockName(animations, "jump", -1); }), "");
    // The name rules come first.
    EXPECT_EQ(failure([&] { validateBlockName(dictionary, "road ", 0); }),
              "Use 1 to 31 ASCII characters without path separators.");
}

} // namespace
