// What an entry held at one moment and what holds it now: how two reads of
// the same entry (its key tree, as a backup keeps it) differ. Needs no
// registry. A change made here checks with it that the entry is still the
// one the user saw or that this program left, before it acts.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "registry/regFile.h"

// An entry as read at one moment; nothing when it did not exist.
using EntryState = std::optional<RegFileContent>;

struct EntryStateChange {
    // The entry was there and is gone, or was not there and is now.
    bool removed = false;
    bool created = false;
    // Values added, removed or changed, by name ("(default)" for a key's
    // default value), a subkey's values after the subkey's path below the
    // entry ("Sub\Value"); keys added or removed, by that path.
    std::vector<std::u16string> values;
    std::vector<std::u16string> keys;
    bool any() const { return removed || created || !values.empty() || !keys.empty(); }
};

// How now differs from expected. Keys are matched by path and values by
// name, both without regard to ASCII case, as the registry matches them;
// a value differs when its type or bytes do.
EntryStateChange compareEntryStates(const EntryState& expected, const EntryState& now);

// One line for the user: "removed", "created again", or the names that
// changed, comma-separated, keys after values; at most a few names, then
// "...".
std::u16string entryStateChangeText(const EntryStateChange& change, std::u16string_view removedText,
                                    std::u16string_view createdText);
