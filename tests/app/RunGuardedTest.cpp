/*
 * Checks that a failed require inside guarded work ends as exactly one dialog titled KLVN carrying
 * its text unaltered, non-ASCII characters included, and that a later run which succeeds adds
 * none.
 */
#include "app/RunGuarded.h"
#include "renderware/Require.h"
#include "support/gui/ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace {

TEST(RunGuarded, ShowsOneWarningWithTheMessageUnchanged)
{
    ScriptedDialogs dialogs;
    int runs = 0;
    runGuarded(dialogs, nullptr, [&] {
        ++runs;
        require(false, QStringLiteral("Kein Zugriff → „Datei“ • 3…"));
    });
    EXPECT_EQ(runs, 1);
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].title, "KLVN");
    EXPECT_EQ(dialogs.asked[0].text, QStringLiteral("Kein Zugriff → „Datei“ • 3…"));

    runGuarded(dialogs, nullptr, [&] { ++runs; });
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(dialogs.asked.size(), 1);
}

} // namespace
