/*
 * Checks the table of user-visible messages and the functions that fill in its placeholders. A
 * MessageTable starts with built-in English texts; set overrides or adds one by name, lookup reads
 * it, and reset goes back to the start. The status, problem, wait and launch functions take their
 * text from the table handed to them and put counts or names in place of the marks between percent
 * signs, so a translated text changes their output without a change of code. replaceFirst is
 * tested on its own, ahead of the table.
 */
#include <gtest/gtest.h>

#include "app/messageTable.h"

// The arguments are pattern, replacement, source. One call replaces one occurrence, and case
// matters: %count% is left alone when %COUNT% is asked for.
TEST(ReplaceFirst, ReplacesOnlyTheFirstExactOccurrence)
{
    EXPECT_EQ(replaceFirst("%COUNT%", "12", "%COUNT% items"), "12 items");
    EXPECT_EQ(replaceFirst("%COUNT%", "3", "(with %COUNT% hotfixes)"), "(with 3 hotfixes)");
    EXPECT_EQ(replaceFirst("%COUNT%", "1", "%COUNT% of %COUNT%"), "1 of %COUNT%");
    EXPECT_EQ(replaceFirst("%COUNT%", "1", "%count% items"), "%count% items");
    // The pattern is two characters, a backslash and an n; the replacement is a real line break.
    EXPECT_EQ(replaceFirst("\\n", "\n", "a\\nb\\nc"), "a\nb\\nc");
    EXPECT_EQ(replaceFirst("%COUNT%", "12", ""), "");
    // An empty pattern counts as not found. A plain std::string::find would match it at position 0
    // and lead to "xabc".
    EXPECT_EQ(replaceFirst("", "x", "abc"), "abc");
}

TEST(ReplaceFirst, AbsentPatternLeavesTheSourceWhole)
{
    EXPECT_EQ(replaceFirst("%COUNT%", "12", "entries"), "entries");
}

// The status texts and the version line come first, then the texts of
// backups and restores.
constexpr size_t builtInMessages = 78;

TEST(MessageTable, StartsAndResetsToTheDefaults)
{
    MessageTable table;
    // An ASSERT, since the lines below index into the entries.
    ASSERT_EQ(table.entries().size(), builtInMessages);
    EXPECT_EQ(table.entries()[0].first, "statusObjects");
    EXPECT_EQ(table.entries()[2].first, "version");
    EXPECT_EQ(table.lookup("backupFailed"), "No backup could be written, so nothing was changed.");
    EXPECT_EQ(table.lookup("statusObjects"), "%COUNT% items");
    EXPECT_EQ(table.lookup("statusHotfixes"), "(with %COUNT% hotfixes)");
    EXPECT_EQ(table.lookup("version"), "version %VERSION%");
    EXPECT_EQ(table.lookup("entryRemoveRefused"), "The entry could not be removed: %REASON%");
    EXPECT_EQ(table.lookup("statusWaitUninstall"), "Waiting for %NAME% to be uninstalled... (Esc to stop waiting)");
    EXPECT_EQ(table.lookup("statusWaitModify"), "Waiting for %NAME% to be modified... (Esc to stop waiting)");
    EXPECT_EQ(table.lookup("launchFailed"), "Cannot start %PROGRAM%: %ERROR%");
    // An unknown name gives an empty text, not an error.
    EXPECT_EQ(table.lookup("nothing"), "");
    // After the table come the item count, whether hotfixes are hidden, their count and the count
    // of items with unreadable values. Hidden hotfixes drop the parenthesis, and an unreadable
    // count of 0 drops the part after the dash.
    EXPECT_EQ(appListStatusText(table, 3, true, 0, 2), "3 items - 2 with unreadable values");
    EXPECT_EQ(appListStatusText(table, 3, false, 1, 0), "3 items (with 1 hotfixes)");

    // One override and one new name: reset must restore the first and drop the second, which is
    // why the size is checked again.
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
    // Matches the built-in statusObjects despite the capital S, so set overwrites that entry and
    // the table does not grow.
    table.set("StatusObjects", "%COUNT% objets");
    EXPECT_EQ(table.lookup("statusObjects"), "%COUNT% objets");
    EXPECT_EQ(table.lookup("STATUSOBJECTS"), "%COUNT% objets");
    EXPECT_EQ(table.entries()[0].first, "StatusObjects"); // the name as now spelled, in its place
    EXPECT_EQ(table.entries().size(), builtInMessages);

    table.set("statusHotfixes", ""); // empty texts are ignored
    EXPECT_EQ(table.lookup("statusHotfixes"), "(with %COUNT% hotfixes)");

    // A name not yet in the table goes to the end, so its index is the former size.
    table.set("other", "x");
    ASSERT_EQ(table.entries().size(), builtInMessages + 1);
    EXPECT_EQ(table.entries()[builtInMessages].first, "other");
}
TEST(MessageTable, TheCountsNameTheBrokenEntriesOnlyWhenThereAreSome)
{
    MessageTable table;
    // With broken entries the parenthesis appears even when hotfixes are hidden, and then names
    // only the broken ones. When hotfixes are shown their count stays, even at 0. The unreadable
    // count follows outside the parenthesis.
    const struct {
        bool hotfixesHidden;
        int hotfixes, unreadable, broken;
        const char* text;
    } cases[] = {
        {false, 3, 0, 0, "12 items (with 3 hotfixes)"},
        {true, 3, 0, 0, "12 items"},
        {false, 3, 0, 2, "12 items (with 3 hotfixes, 2 broken)"},
        {false, 0, 0, 1, "12 items (with 0 hotfixes, 1 broken)"},
        {true, 3, 0, 2, "12 items (with 2 broken)"},
        {false, 3, 1, 2, "12 items (with 3 hotfixes, 2 broken) - 1 with unreadable values"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(appListStatusText(table, 12, c.hotfixesHidden, c.hotfixes, c.unreadable, c.broken), c.text);
    // A translation orders its counts its own way.
    table.set("statusHotfixesBroken", "(%BROKEN% cass\xC3\xA9" "es, %COUNT% correctifs)");
    // The literal is split after \xA9 because a hex escape takes in every hex digit that follows,
    // and the "e" of "es" is one.
    EXPECT_EQ(appListStatusText(table, 5, false, 1, 0, 4), "5 items (4 cass\xC3\xA9" "es, 1 correctifs)");
}

TEST(MessageTable, ProblemsInWords)
{
    const MessageTable table;
    using Kind = EntryProblem::Kind;
    EXPECT_EQ(entryProblemText(table, {Kind::programMissing, "C:\\App\\un.exe"}),
              "Uninstaller missing: C:\\App\\un.exe");
    EXPECT_EQ(entryProblemText(table, {Kind::productUnknown, "{1A2B}"}),
              "Product unknown to Windows Installer: {1A2B}");
    EXPECT_EQ(entryProblemText(table, {Kind::folderMissing, "C:\\App"}), "Install folder missing: C:\\App");
    // A problem left at its defaults gives no text.
    EXPECT_EQ(entryProblemText(table, {}), "");
}

TEST(MessageTable, WaitAndLaunchTextsTakeTheirPlaceholders)
{
    MessageTable table;
    // The flag picks the message: false for an uninstall, true for a modification.
    EXPECT_EQ(waitStatusText(table, false, "Contoso Studio"),
              "Waiting for Contoso Studio to be uninstalled... (Esc to stop waiting)");
    EXPECT_EQ(waitStatusText(table, true, "Contoso Studio"),
              "Waiting for Contoso Studio to be modified... (Esc to stop waiting)");
    EXPECT_EQ(launchFailedText(table, "C:\\App\\un.exe", "Access denied."),
              "Cannot start C:\\App\\un.exe: Access denied.");

    // A translation may order the placeholders its own way, or leave one out.
    table.set("launchFailed", "%ERROR% (%PROGRAM%)");
    table.set("statusWaitModify", "Modification en cours...");
    // Values go by placeholder, not by position: the error comes first here although it is the
    // last argument.
    EXPECT_EQ(launchFailedText(table, "un.exe", "Refus."), "Refus. (un.exe)");
    EXPECT_EQ(waitStatusText(table, true, "Contoso"), "Modification en cours...");
    // A name that holds a placeholder is not replaced again.
    EXPECT_EQ(launchFailedText(MessageTable(), "%ERROR%.exe", "Bad"), "Cannot start %ERROR%.exe: Bad");
}
