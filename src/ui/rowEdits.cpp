/*
 * Trims the common start and end of two lists, then matches the rows between by counting names, so
 * the cost grows with the list's length and not with its square. Rows left unmatched become the
 * edits, and their indices count from the top of the whole list. The same indices then carry a
 * scroll position from the old list to the new.
 */
#include "ui/rowEdits.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>

std::optional<RowEdits> rowEdits(const std::vector<const std::wstring*>& before,
                                 const std::vector<const std::wstring*>& after, size_t maxEdits)
{
    // Only the rows between a common start and a common end can differ.
    size_t head = 0;
    while (head < before.size() && head < after.size() && *before[head] == *after[head]) ++head;
    size_t endBefore = before.size(), endAfter = after.size();
    // Stopping at head keeps a row from counting in both ends: A against A, A gives one insertion
    // at 1.
    while (endBefore > head && endAfter > head && *before[endBefore - 1] == *after[endAfter - 1]) {
        --endBefore;
        --endAfter;
    }
    const size_t middleBefore = endBefore - head, middleAfter = endAfter - head;
    // Each row more on one side is one edit at least.
    if (std::max(middleBefore, middleAfter) - std::min(middleBefore, middleAfter) > maxEdits) return std::nullopt;

    // How often each name is in the middle of each list: a row stays as
    // often as the other list holds its name.
    std::unordered_map<std::wstring_view, std::pair<size_t, size_t>> counts;
    counts.reserve(middleBefore + middleAfter);
    for (size_t i = head; i < endBefore; ++i) ++counts[*before[i]].first;
    for (size_t i = head; i < endAfter; ++i) ++counts[*after[i]].second;

    RowEdits edits;
    std::vector<std::wstring_view> keptBefore, keptAfter;
    for (size_t i = head; i < endBefore; ++i) {
        // Each match uses up one count, so of duplicates the first ones stay and the surplus goes.
        auto& inAfter = counts[*before[i]].second;
        if (inAfter > 0) {
            --inAfter;
            keptBefore.push_back(*before[i]);
        } else {
            edits.deletions.push_back(i);
            if (edits.deletions.size() > maxEdits) return std::nullopt;
        }
    }
    for (size_t i = head; i < endAfter; ++i) {
        auto& inBefore = counts[*after[i]].first;
        if (inBefore > 0) {
            --inBefore;
            keptAfter.push_back(*after[i]);
        } else {
            edits.insertions.push_back(i);
            if (edits.deletions.size() + edits.insertions.size() > maxEdits) return std::nullopt;
        }
    }
    // A, B against B, A needs no edit by count, yet the order differs.
    if (keptBefore != keptAfter) return std::nullopt;
    // From the last up, a deletion leaves the indices still to come valid.
    std::reverse(edits.deletions.begin(), edits.deletions.end());
    return edits;
}

size_t firstInView(const RowEdits& edits, size_t oldCount, size_t top)
{
    size_t goneFromTop = 0;
    for (size_t at : edits.deletions)
        if (at >= top) ++goneFromTop;
    // The first test also keeps the unsigned subtraction from wrapping.
    if (top >= oldCount || goneFromTop >= oldCount - top) return top;
    size_t row = top;
    for (size_t at : edits.deletions)
        if (at < top) --row;
    // Ascending order matters: each insertion is compared with the row as already moved.
    for (size_t at : edits.insertions)
        if (at <= row) ++row;
    return row;
}
