#include <gtest/gtest.h>

#include "app/messageTable.h"

TEST(ReplaceFirst, ReplacesOnlyTheFirstExactOccurrence)
{
    EXPECT_EQ(replaceFirst("%COUNT%", "12", "%COUNT% items"), "12 items");
    EXPECT_EQ(replaceFirst("%COUNT%", "3", "(with %COUNT% hotfixes)"), "(with 3 hotfixes)");
    EXPECT_EQ(replaceFirst("%COUNT%", "1", "%COUNT% of %COUNT%"), "1 of %COUNT%");
    EXPECT_EQ(replaceFirst("%COUNT%", "1", "%count% items"), "%count% items");
    EXPECT_EQ(replaceFirst("\\n", "\n", "a\\nb\\nc"), "a\nb\\nc");
    EXPECT_EQ(replaceFirst("%COUNT%", "12", ""), "");
    EXPECT_EQ(replaceFirst("", "x", "abc"), "abc");
}

TEST(ReplaceFirst, AbsentPatternLeavesTheSourceWhole)
{
    EXPECT_EQ(replaceFirst("%COUNT%", "12", "entries"), "entries");
}

// The status texts and the version line come first, then the texts of
// backups and restores.
constexpr size_t builtInMessages = 25;

TEST(MessageTable, StartsAndResetsToTheDefaults)
{
    MessageTable table;
    ASSERT_EQ(table.entries().size(), builtInMessages);
    EXPECT_EQ(table.entries()[0].first, "statusObjects");
    EXPECT_EQ(table.entries()[2].first, "version");
    EXPECT_EQ(table.lookup("backupFailed"), "No backup could be written, so nothing was changed.");
    EXPECT_EQ(table.lookup("statusObjects"), "%COUNT% items");
    EXPECT_EQ(table.lookup("statusHotfixes"), "(with %COUNT% hotfixes)");
    EXPECT_EQ(table.lookup("version"), "version %VERSION%");
    EXPECT_EQ(table.lookup("entryRemoveRefused"), "The entry could not be removed: %REASON%");
    EXPECT_EQ(table.lookup("nothing"), "");
    EXPECT_EQ(appListStatusText(table, 3, true, 0, 2), "3 items - 2 with unreadable values");
    EXPECT_EQ(appListStatusText(table, 3, false, 1, 0), "3 items (with 1 hotfixes)");

    table.set("statusObjects", "%COUNT% objets");
    table.set("extra", "kept but unused");
    table.reset();
    EXPECT_EQ(table.entries().size(), builtInMessages);
    EXPECT_EQ(table.lookup("statusObjects"), "%COUNT% items");
    EXPECT_EQ(table.lookup("extra"), "");
}

TEST(MessageTable, NamesCompareWithoutCase)
{
    MessageTable table;
    table.set("StatusObjects", "%COUNT% objets");
    EXPECT_EQ(table.lookup("statusObjects"), "%COUNT% objets");
    EXPECT_EQ(table.lookup("STATUSOBJECTS"), "%COUNT% objets");
    EXPECT_EQ(table.entries()[0].first, "StatusObjects"); // the name as now spelled, in its place
    EXPECT_EQ(table.entries().size(), builtInMessages);

    table.set("statusHotfixes", ""); // empty texts are ignored
    EXPECT_EQ(table.lookup("statusHotfixes"), "(with %COUNT% hotfixes)");

    table.set("other", "x");
    ASSERT_EQ(table.entries().size(), builtInMessages + 1);
    EXPECT_EQ(table.entries()[builtInMessages].first, "other");
}
