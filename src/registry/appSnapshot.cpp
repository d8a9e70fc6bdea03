#include "registry/appSnapshot.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "base/textRules.h"
#include "registry/entryRules.h"

bool isBroken(const ListedEntry& entry)
{
    return entry.check.command.found() || entry.check.location.found();
}

std::vector<EntryProblem> entryProblems(const ListedEntry& entry)
{
    std::vector<EntryProblem> problems;
    for (const EntryProblem* problem : {&entry.check.command, &entry.check.location})
        if (problem->found()) problems.push_back(*problem);
    return problems;
}

std::vector<EntryProblem> entryNotKnown(const ListedEntry& entry)
{
    std::vector<EntryProblem> unknown;
    for (const EntryProblem* problem : {&entry.check.command, &entry.check.location})
        if (problem->notKnown()) unknown.push_back(*problem);
    return unknown;
}

void settleChecks(AppSnapshot& snapshot)
{
    snapshot.brokenCount = 0;
    snapshot.checked = true;
    // The entries whose version is known, by name (looked at where the
    // entries hold it: for a large list, copying each name costs the window
    // tens of milliseconds); the versions are compared within a name.
    std::unordered_map<std::string_view, std::vector<size_t>> sameName;
    for (size_t at = 0; at < snapshot.entries.size(); ++at) {
        ListedEntry& entry = snapshot.entries[at];
        entry.alsoListedIn.clear();
        if (!entry.check.done) {
            snapshot.checked = false;
            continue;
        }
        if (entry.check.outdated) snapshot.checked = false;
        if (isBroken(entry)) ++snapshot.brokenCount;
        if (entry.check.versionKnown) sameName[std::string_view(entry.name)].push_back(at);
    }
    for (const auto& [name, group] : sameName) {
        if (group.size() < 2) continue;
        for (size_t at : group) {
            ListedEntry& entry = snapshot.entries[at];
            for (size_t other : group) {
                const ListedEntry& twin = snapshot.entries[other];
                const EntryPlace& place = twin.entry.place;
                if (place == entry.entry.place || twin.check.version != entry.check.version) continue;
                if (std::find(entry.alsoListedIn.begin(), entry.alsoListedIn.end(), place) == entry.alsoListedIn.end())
                    entry.alsoListedIn.push_back(place);
            }
        }
    }
}

std::vector<size_t> shownEntries(const AppSnapshot& snapshot, const AppListInputs& inputs)
{
    std::vector<size_t> rows;
    if (!snapshot.listed) return rows;
    const std::string filter = asciiLower(inputs.filter);
    rows.reserve(snapshot.entries.size());
    for (size_t at = 0; at < snapshot.entries.size(); ++at) {
        const ListedEntry& entry = snapshot.entries[at];
        if (entry.hotfix && inputs.hideHotfixes) continue;
        if (inputs.onlyBroken && !isBroken(entry)) continue;
        if (!passesLowerFilter(entry.lowerName, filter)) continue;
        rows.push_back(at);
    }
    return rows;
}

std::vector<bool> namesInOtherPlaces(const AppSnapshot& snapshot)
{
    // Per name, the first place that lists it and whether another does.
    struct Seen {
        EntryPlace place;
        bool several = false;
    };
    // The names are looked at where the entries hold them: none is copied.
    std::unordered_map<std::string_view, Seen> names;
    names.reserve(snapshot.entries.size());
    for (const ListedEntry& entry : snapshot.entries) {
        const auto [at, added] = names.try_emplace(std::string_view(entry.name), Seen{entry.entry.place});
        if (!added && !(at->second.place == entry.entry.place)) at->second.several = true;
    }
    std::vector<bool> several;
    several.reserve(snapshot.entries.size());
    for (const ListedEntry& entry : snapshot.entries) several.push_back(names.at(std::string_view(entry.name)).several);
    return several;
}

void keepChecks(AppSnapshot& snapshot, const AppSnapshot& former)
{
    // Until a reading's checks end, none of its entries is: nothing to keep.
    if (std::none_of(former.entries.begin(), former.entries.end(),
                     [](const ListedEntry& entry) { return entry.check.done; }))
        return;
    // The entries still to check are few (the reading keeps the checks of
    // every key it read before, outdated or not): they are looked up by key
    // name, and the former list is gone through without copying a name.
    std::unordered_multimap<std::wstring_view, ListedEntry*> unchecked;
    for (ListedEntry& entry : snapshot.entries)
        if (!entry.check.done) unchecked.emplace(std::wstring_view(entry.entry.keyName), &entry);
    // The reading settled the snapshot: only checks kept here settle it again.
    bool kept = false;
    for (const ListedEntry& entry : former.entries) {
        if (unchecked.empty()) break;
        if (!entry.check.done) continue;
        const auto [first, last] = unchecked.equal_range(std::wstring_view(entry.entry.keyName));
        for (auto found = first; found != last; ++found) {
            if (!(found->second->entry.place == entry.entry.place)) continue;
            found->second->check = entry.check;
            unchecked.erase(found);
            kept = true;
            break;
        }
    }
    if (!kept) return;
    settleChecks(snapshot);
    snapshot.checked = false;
}

int rowOfEntry(const AppSnapshot& snapshot, const std::vector<size_t>& rows, const EntryId& entry)
{
    if (entry.empty()) return -1;
    for (size_t row = 0; row < rows.size(); ++row)
        if (rows[row] < snapshot.entries.size() && snapshot.entries[rows[row]].entry == entry)
            return static_cast<int>(row);
    return -1;
}
