// A list's rows turned into other rows by deleting and inserting only the
// rows that differ. A list box takes a few such edits far faster than all
// of a large list's rows again, and it keeps its scroll position: a list
// read again after one entry changed shows that entry changed, and nothing
// else moves. Window-free.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct RowEdits {
    // Rows of the old list to delete, by their index there, last first.
    std::vector<size_t> deletions;
    // Rows of the new list to insert, by their index there, first first;
    // made after the deletions.
    std::vector<size_t> insertions;
};

// The edits that turn the rows `before` into `after`; nothing when more
// than maxEdits are needed, or when the rows that both hold are not in the
// same order in both (the lists are sorted the same way, so that they are
// unless names that sort as equal changed places).
std::optional<RowEdits> rowEdits(const std::vector<const std::wstring*>& before,
                                 const std::vector<const std::wstring*>& after, size_t maxEdits);

// Where the row first in view (`top` of `oldCount` rows) stands once the
// edits are made: the same row, or the next one kept when it is gone. When
// no row from there on is kept (the list was empty, or everything from the
// top down went), the view stays where it was, so a list filled from
// nothing shows its first rows.
size_t firstInView(const RowEdits& edits, size_t oldCount, size_t top);
