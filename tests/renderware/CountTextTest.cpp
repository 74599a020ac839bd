/*
 * Checks that countText joins a comma-grouped number to a noun, taking the singular for 1 and the
 * plural for the other counts tried, zero included.
 */
#include "renderware/CountText.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

TEST(CountText, TheNounFollowsTheNumberAndThousandsAreGrouped)
{
    const struct {
        std::int64_t count;
        const char* singular;
        const char* plural;
        QString text;
    } cases[] = {
        {0, "mesh", "meshes", "0 meshes"},
        {1, "mesh", "meshes", "1 mesh"},
        {2, "mesh", "meshes", "2 meshes"},
        {1000, "entry", "entries", "1,000 entries"},
        {3317, "vertex", "vertices", "3,317 vertices"},
        {999, "byte", "bytes", "999 bytes"},
        {1234567, "byte", "bytes", "1,234,567 bytes"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(countText(c.count, c.singular, c.plural), c.text) << c.count;
}

TEST(CountText, GroupsTheSameWhateverTheSystemsLocale)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(countText(3317, "vertex", "vertices"), "3,317 vertices");
    // The default locale is shared by the whole process. The check above is an EXPECT, so even a
    // failure goes on to restore it.
    QLocale::setDefault(before);
}

} // namespace
