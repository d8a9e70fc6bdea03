/*
 * Checks how a list of installed programs is filtered, how a selected entry is found again and how
 * check results are summed up, all on snapshots built in memory without registry or window. The
 * tests start from the five entries of sample() and name them by index, so their order there must
 * not change. Check results are put in by hand with checked(); settleChecks then derives the
 * broken count, the other places of an entry and whether all checks are done. After a change to
 * the checks or entries it has to run again before those results are read.
 */
#include "registry/appSnapshot.h"

#include <gtest/gtest.h>

namespace {

// Fills the three forms of the name from one string. Widening it byte by byte is right only for
// ASCII names, so the samples keep to those.
ListedEntry entry(const std::string& name, const std::wstring& key, bool hotfix = false,
                  EntryPlace place = EntryPlace{})
{
    ListedEntry listed;
    listed.name = name;
    listed.shownName = std::wstring(name.begin(), name.end());
    for (char c : name) listed.lowerName += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    listed.entry = EntryId{key, place};
    listed.hotfix = hotfix;
    return listed;
}

// The two Betas share name and key name and differ only in their place, so only a comparison that
// includes the place tells them apart. Zeta has "KB" in its name but is no hotfix, which shows
// that the flag decides and not the name.
AppSnapshot sample()
{
    AppSnapshot snapshot;
    snapshot.listed = true;
    snapshot.entries = {entry("Alpha Suite", L"alpha"),
                        entry("Security Update (KB123)", L"kb123", true),
                        entry("Beta Tool", L"beta"),
                        entry("Beta Tool", L"beta", false, EntryPlace{EntryRoot::currentUser, false}),
                        entry("Zeta KB Reader", L"zeta")};
    return snapshot;
}

} // namespace

TEST(AppSnapshot, ShownEntriesFollowTheFilterAndTheHotfixOption)
{
    const AppSnapshot snapshot = sample();
    const struct {
        const char* filter;
        bool hideHotfixes;
        // Indexes into snapshot.entries, not positions in the filtered list.
        std::vector<size_t> rows;
    } cases[] = {
        {"", false, {0, 1, 2, 3, 4}},
        {"", true, {0, 2, 3, 4}},
        {"BETA", false, {2, 3}},        // ASCII case folded
        {"kb", false, {1, 4}},          // a substring anywhere
        {"kb", true, {4}},              // hidden before filtered
        {"nothing like it", false, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shownEntries(snapshot, AppListInputs{c.hideHotfixes, c.filter}), c.rows)
            << c.filter << " / " << c.hideHotfixes;

    // The entries stay in the copy, so the empty result comes from the listed flag alone.
    AppSnapshot unlisted = snapshot;
    unlisted.listed = false;
    EXPECT_TRUE(shownEntries(unlisted, {}).empty());
}

// The selection follows its entry's identity: place and key name, never
// its name or its row number.
TEST(AppSnapshot, RowOfEntryFindsTheEntryByItsIdentity)
{
    const AppSnapshot snapshot = sample();
    const std::vector<size_t> all = shownEntries(snapshot, {});
    // Here row and index differ: the filter leaves entries 2 and 3, so the per-user Beta, entry 3,
    // is in row 1.
    const std::vector<size_t> beta = shownEntries(snapshot, AppListInputs{false, "beta"});
    const EntryId perUser{L"beta", EntryPlace{EntryRoot::currentUser, false}};
    const struct {
        const std::vector<size_t>* rows;
        EntryId entry;
        int row;
    } cases[] = {
        {&all, EntryId{L"beta"}, 2},
        {&all, perUser, 3},
        {&beta, perUser, 1},
        {&beta, EntryId{L"alpha"}, -1},   // filtered out
        {&all, EntryId{L"BETA"}, -1},     // key names compare exactly
        {&all, EntryId{}, -1},            // no entry
    };
    for (const auto& c : cases) EXPECT_EQ(rowOfEntry(snapshot, *c.rows, c.entry), c.row);
}

namespace {

// A check that is complete and found the version. An empty version is still a known one, and a
// default EntryProblem stands for nothing wrong, so checked("") is an entry without problems.
EntryCheck checked(const std::string& version, EntryProblem command = {}, EntryProblem location = {})
{
    EntryCheck check;
    check.done = true;
    check.version = version;
    check.versionKnown = true;
    check.command = std::move(command);
    check.location = std::move(location);
    return check;
}

const EntryPlace machine32{EntryRoot::localMachine, true};
const EntryPlace perUser{EntryRoot::currentUser, false};

} // namespace

TEST(AppSnapshot, SettledChecksCountTheBrokenAndFindEntriesListedTwice)
{
    using Kind = EntryProblem::Kind;
    AppSnapshot snapshot = sample();
    // Alpha: its uninstaller gone; the hotfix: its folder gone too; the
    // Betas: the same name and version in two places; Zeta: not checked yet.
    snapshot.entries[0].check = checked("1.0", {Kind::programMissing, "C:\\Alpha\\un.exe"});
    // Two problems in one entry: brokenCount counts entries, so Alpha and this one make 2, not 3.
    snapshot.entries[1].check =
        checked("", {Kind::productUnknown, "{1A2B}"}, {Kind::folderMissing, "C:\\Windows\\Hotfix"});
    snapshot.entries[2].check = checked("2.0");
    snapshot.entries[3].check = checked("2.0");
    settleChecks(snapshot);

    // One entry without a finished check, Zeta, is enough to keep the whole snapshot unchecked.
    EXPECT_FALSE(snapshot.checked);
    EXPECT_EQ(snapshot.brokenCount, 2);
    EXPECT_TRUE(isBroken(snapshot.entries[0]));
    EXPECT_FALSE(isBroken(snapshot.entries[2])); // listed twice is no problem of its own
    // The command's problem comes before the location's.
    EXPECT_EQ(entryProblems(snapshot.entries[1]),
              (std::vector<EntryProblem>{{Kind::productUnknown, "{1A2B}"}, {Kind::folderMissing, "C:\\Windows\\Hotfix"}}));
    EXPECT_TRUE(entryProblems(snapshot.entries[4]).empty());
    // Each Beta names the other's place and not its own; the default EntryPlace is that of entry
    // 2.
    EXPECT_EQ(snapshot.entries[2].alsoListedIn, std::vector<EntryPlace>{perUser});
    EXPECT_EQ(snapshot.entries[3].alsoListedIn, std::vector<EntryPlace>{EntryPlace{}});
    EXPECT_TRUE(snapshot.entries[0].alsoListedIn.empty());

    // Another version, or the same place twice, is no entry listed twice;
    // a third place adds to the others.
    snapshot.entries[3].check.version = "2.1";
    // Zeta was the last one open, so the next settleChecks can set checked.
    snapshot.entries[4].check = checked("");
    // The copies, entries 5 and 6, also take over the per-user place found by the first
    // settleChecks. The expectations below therefore hold only if the places are rebuilt each time
    // and not added to.
    snapshot.entries.push_back(snapshot.entries[2]);
    snapshot.entries.back().entry.keyName = L"beta again";
    snapshot.entries.push_back(snapshot.entries[2]);
    snapshot.entries.back().entry.place = machine32;
    settleChecks(snapshot);
    EXPECT_TRUE(snapshot.checked);
    EXPECT_TRUE(snapshot.entries[3].alsoListedIn.empty());
    EXPECT_EQ(snapshot.entries[2].alsoListedIn, std::vector<EntryPlace>{machine32});
    EXPECT_EQ(snapshot.entries[5].alsoListedIn, std::vector<EntryPlace>{machine32});
    // Entries 2 and 5 are both in the default place, yet it is named only once.
    EXPECT_EQ(snapshot.entries[6].alsoListedIn, std::vector<EntryPlace>{EntryPlace{}});
}

TEST(AppSnapshot, OnlyBrokenShowsTheBrokenAmongTheOtherRules)
{
    AppSnapshot snapshot = sample();
    // Entries 0 and 4 get no check at all. They must not count as broken, which is why "alpha"
    // with onlyBroken gives no row below.
    snapshot.entries[1].check = checked("", {EntryProblem::Kind::programMissing, "C:\\x.exe"});
    snapshot.entries[3].check = checked("", {}, {EntryProblem::Kind::folderMissing, "C:\\Beta"});
    snapshot.entries[2].check = checked("");
    settleChecks(snapshot);
    const struct {
        const char* filter;
        bool hideHotfixes;
        bool onlyBroken;
        std::vector<size_t> rows;
    } cases[] = {
        {"", false, true, {1, 3}},
        {"", true, true, {3}}, // a hidden hotfix stays hidden
        {"beta", false, true, {3}},
        {"alpha", false, true, {}},
        {"", false, false, {0, 1, 2, 3, 4}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shownEntries(snapshot, AppListInputs{c.hideHotfixes, c.filter, c.onlyBroken}), c.rows)
            << c.filter << " / " << c.hideHotfixes << " / " << c.onlyBroken;
}

TEST(AppSnapshot, ANewReadingKeepsTheFormerChecksUntilItsOwnCome)
{
    AppSnapshot former = sample();
    former.entries[0].check = checked("1.0", {EntryProblem::Kind::programMissing, "C:\\Alpha\\un.exe"});
    former.entries[3].check = checked("", {}, {EntryProblem::Kind::folderMissing, "C:\\Beta"});
    settleChecks(former);
    AppSnapshot next = sample();
    next.entries.erase(next.entries.begin()); // Alpha gone
    // Erasing Alpha moves the others up by one: 0 is now the hotfix, 1 the machine's Beta, 2 the
    // per-user Beta and 3 Zeta.
    next.entries[1].check = checked("");      // the machine's Beta checked anew
    keepChecks(next, former);
    EXPECT_FALSE(next.checked);
    // Two were broken before; Alpha's problem went with its entry and only the per-user Beta's is
    // carried over.
    EXPECT_EQ(next.brokenCount, 1);
    EXPECT_TRUE(isBroken(next.entries[2])); // the per-user Beta, by its place
    EXPECT_FALSE(isBroken(next.entries[1]));
    // The hotfix now has Alpha's former index. Matching by index instead of identity would have
    // given it Alpha's check.
    EXPECT_FALSE(next.entries[0].check.done);
}

TEST(AppSnapshot, OnlyNamesListedInAnotherPlaceNeedTheirVersion)
{
    AppSnapshot snapshot = sample();
    // The same name twice in one place is no other place.
    snapshot.entries.push_back(snapshot.entries[0]);
    snapshot.entries.back().entry.keyName = L"alpha again";
    // One flag for each entry, in the order of the entries: only the two Betas are set, while
    // Alpha and its copy share their place.
    EXPECT_EQ(namesInOtherPlaces(snapshot), (std::vector<bool>{false, false, true, true, false, false}));
    // Without its version an entry is never found listed twice.
    snapshot.entries[2].check = checked("2.0");
    snapshot.entries[3].check = checked("2.0");
    // The version text still equals the other Beta's, so only this flag keeps the two from being
    // matched.
    snapshot.entries[3].check.versionKnown = false;
    settleChecks(snapshot);
    EXPECT_TRUE(snapshot.entries[2].alsoListedIn.empty());
}
