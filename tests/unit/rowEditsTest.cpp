/*
 * Checks how a list of rows is turned into a new one by few edits. rowEdits gets the old and new
 * names and a limit, and gives either the deletions and insertions or no value. The first test
 * replays the edits on the old rows and compares the outcome with the new ones. The others check
 * when no value comes back, and which row firstInView puts at the top after the edits.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/rowEdits.h"

namespace {

// The pointers refer to the caller's strings, so `names` must outlive them and must not be resized
// meanwhile.
std::vector<const std::wstring*> pointersTo(const std::vector<std::wstring>& names)
{
    std::vector<const std::wstring*> pointers;
    for (const auto& name : names) pointers.push_back(&name);
    return pointers;
}

// The edits made on the old rows, as a list box makes them.
std::vector<std::wstring> applied(std::vector<std::wstring> rows, const std::vector<std::wstring>& after,
                                  const RowEdits& edits)
{
    // Each index counts in the rows left by the erasures before it, so old indexes work only from
    // the highest down: 4, 2, 0 turns a-e into b, d.
    for (size_t at : edits.deletions) rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(at));
    // `at` is both the place in the growing list and the index in `after`, so lower indexes must
    // come first: b, c takes a at 0, then d at 3.
    for (size_t at : edits.insertions) rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), after[at]);
    return rows;
}

} // namespace

TEST(RowEdits, TurnTheOldRowsIntoTheNewWithOnlyTheRowsThatDiffer)
{
    struct Case {
        const char* what;
        std::vector<std::wstring> before, after;
        size_t edits;
    };
    const Case cases[] = {
        {"the same rows", {L"a", L"b", L"c"}, {L"a", L"b", L"c"}, 0},
        {"one new row inside", {L"a", L"c", L"d"}, {L"a", L"b", L"c", L"d"}, 1},
        {"new rows first and last", {L"b", L"c"}, {L"a", L"b", L"c", L"d"}, 2},
        {"rows gone", {L"a", L"b", L"c", L"d", L"e"}, {L"b", L"d"}, 3},
        {"a renamed row that moves far", {L"b", L"c", L"d", L"e", L"z"}, {L"a", L"b", L"c", L"d", L"e"}, 2},
        {"a row renamed in place", {L"a", L"b", L"c"}, {L"a", L"B2", L"c"}, 2},
        {"the same name twice, one of them gone", {L"a", L"x", L"x", L"z"}, {L"a", L"x", L"z"}, 1},
        {"the same name twice, one more", {L"x", L"y"}, {L"x", L"x", L"y"}, 1},
        {"a burst spread over the list", {L"b", L"d", L"f", L"h"}, {L"a", L"b", L"c", L"d", L"e", L"f", L"g", L"h", L"i"}, 5},
        {"from nothing", {}, {L"a", L"b"}, 2},
        {"to nothing", {L"a", L"b"}, {}, 2},
    };
    for (const Case& c : cases) {
        const auto edits = rowEdits(pointersTo(c.before), pointersTo(c.after), 8);
        ASSERT_TRUE(edits.has_value()) << c.what;
        // Replacing every row would also give the right list; only the count shows that unchanged
        // rows were left alone.
        EXPECT_EQ(edits->deletions.size() + edits->insertions.size(), c.edits) << c.what;
        EXPECT_EQ(applied(c.before, c.after, *edits), c.after) << c.what;
    }
}

TEST(RowEdits, NoneWhenTooManyOrWhenKeptRowsChangedPlaces)
{
    std::vector<std::wstring> many, fewer;
    for (int i = 0; i < 100; ++i) {
        // Starting at 1000 gives every name four digits, so text order is number order.
        many.push_back(std::to_wstring(1000 + i));
        if (i % 10 == 0) fewer.push_back(many.back());
    }
    EXPECT_FALSE(rowEdits(pointersTo(many), pointersTo(fewer), 50).has_value()); // 90 rows gone
    // The limit is inclusive: exactly 90 edits still pass.
    EXPECT_TRUE(rowEdits(pointersTo(many), pointersTo(fewer), 90).has_value());
    const std::vector<std::wstring> before{L"a", L"b", L"c", L"d"}, rows3{L"a", L"x", L"y", L"z", L"d"};
    EXPECT_FALSE(rowEdits(pointersTo(before), pointersTo(rows3), 4).has_value()); // 2 gone, 3 new
    EXPECT_TRUE(rowEdits(pointersTo(before), pointersTo(rows3), 5).has_value());
    // Names that sort as equal may change places when read again: the
    // rows are then shown whole.
    const std::vector<std::wstring> swapped{L"a", L"c", L"b", L"d"};
    // The limit cannot be the cause here: even replacing all four rows takes 4 + 4 = 8 edits.
    EXPECT_FALSE(rowEdits(pointersTo(before), pointersTo(swapped), 8).has_value());
}

TEST(RowEdits, KeepTheRowFirstInViewWhereItStands)
{
    struct Case {
        const char* what;
        std::vector<std::wstring> before, after;
        size_t top;
        std::wstring firstShown; // empty: the view stays at `top`
    };
    const Case cases[] = {
        {"a row inserted above it", {L"b", L"c", L"d"}, {L"a", L"b", L"c", L"d"}, 1, L"c"},
        {"a row inserted below it", {L"a", L"b", L"d"}, {L"a", L"b", L"c", L"d"}, 1, L"b"},
        {"a row inserted just where it stands", {L"a", L"c", L"d"}, {L"a", L"b", L"c", L"d"}, 1, L"c"},
        {"a row gone above it", {L"a", L"b", L"c", L"d"}, {L"b", L"c", L"d"}, 2, L"c"},
        {"the row itself gone: the next one", {L"a", L"b", L"c", L"d"}, {L"a", L"c", L"d"}, 1, L"c"},
        {"the list filled from nothing", {}, {L"a", L"b", L"c", L"d"}, 0, L""},
        {"everything from the top down gone, new rows last", {L"a", L"b", L"c"}, {L"a", L"x", L"y"}, 1, L""},
    };
    for (const Case& c : cases) {
        const auto edits = rowEdits(pointersTo(c.before), pointersTo(c.after), 8);
        ASSERT_TRUE(edits.has_value()) << c.what;
        // With b, c, d and top 1, inserting a at 0 moves c to row 2, so the view must start there.
        const size_t top = firstInView(*edits, c.before.size(), c.top);
        if (c.firstShown.empty()) {
            EXPECT_EQ(top, c.top) << c.what;
        } else {
            ASSERT_LT(top, c.after.size()) << c.what;
            EXPECT_EQ(c.after[top], c.firstShown) << c.what;
        }
    }
}
