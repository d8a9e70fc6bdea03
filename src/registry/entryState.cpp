/*
 * Compares two reads of an entry and words the difference for the user. compareEntryStates first
 * settles the cases where a side is missing or has no keys, then runs collect in both directions,
 * since one pass sees only what its own side holds. Paths are taken relative to the first key of
 * each read, so the entry's own key must come first there. entryStateChangeText then shortens the
 * outcome to one line.
 */
#include "registry/entryState.h"

#include <algorithm>

namespace {

char16_t asciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool sameName(std::u16string_view a, std::u16string_view b)
{
    // The size test must come first: this std::equal is bounded by a alone and would read past the
    // end of a shorter b.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return asciiLower(x) == asciiLower(y); });
}

// A key's path below the entry's own key: "" for the entry's key.
std::u16string belowEntry(const RegFileContent& content, const RegFileKey& key)
{
    // front() needs at least one key; compareEntryStates returns before collect when either side
    // has none.
    const std::u16string& entryPath = content.keys.front().path;
    if (sameName(key.path, entryPath)) return {};
    // The backslash test keeps a sibling such as Foobar from counting as below Foo. A key outside
    // the entry keeps its full path.
    if (key.path.size() > entryPath.size() && key.path[entryPath.size()] == u'\\' && sameName(std::u16string_view(key.path).substr(0, entryPath.size()), entryPath))
        return key.path.substr(entryPath.size() + 1);
    return key.path;
}

const RegFileKey* keyAt(const RegFileContent& content, std::u16string_view below)
{
    for (const auto& key : content.keys)
        if (sameName(belowEntry(content, key), below)) return &key;
    return nullptr;
}

const RegFileValue* valueNamed(const RegFileKey& key, std::u16string_view name)
{
    for (const auto& value : key.values)
        if (sameName(value.name, name)) return &value;
    return nullptr;
}

std::u16string shownName(std::u16string_view below, std::u16string_view valueName)
{
    std::u16string name(below);
    if (!name.empty()) name += u'\\';
    name += valueName.empty() ? std::u16string_view(u"(default)") : valueName;
    return name;
}

void addOnce(std::vector<std::u16string>& names, std::u16string name)
{
    // A value that differs is met by both passes of collect but must be named once.
    if (std::none_of(names.begin(), names.end(), [&](const std::u16string& n) { return sameName(n, name); }))
        names.push_back(std::move(name));
}

// Values and keys of one side that the other side lacks or holds otherwise.
void collect(const RegFileContent& from, const RegFileContent& other, EntryStateChange& change)
{
    for (const auto& key : from.keys) {
        const std::u16string below = belowEntry(from, key);
        const RegFileKey* twin = keyAt(other, below);
        if (!twin) {
            // The values of a key that the other side lacks are not listed; the key's path stands
            // for them.
            addOnce(change.keys, below);
            continue;
        }
        for (const auto& value : key.values) {
            const RegFileValue* counterpart = valueNamed(*twin, value.name);
            if (!counterpart || counterpart->type != value.type || counterpart->data != value.data)
                addOnce(change.values, shownName(below, value.name));
        }
    }
}

} // namespace

EntryStateChange compareEntryStates(const EntryState& expected, const EntryState& now)
{
    EntryStateChange change;
    if (expected.has_value() != now.has_value()) {
        change.removed = expected.has_value();
        change.created = now.has_value();
        return change;
    }
    if (!expected || *expected == *now) return change;
    if (expected->keys.empty() || now->keys.empty()) {
        // At least one side has no keys here, so differing counts mean that only one side has a
        // key tree. The empty path stands for the entry's own key.
        if (expected->keys.size() != now->keys.size()) change.keys.push_back(u"");
        return change;
    }
    collect(*expected, *now, change);
    collect(*now, *expected, change);
    // Same values and keys in another order is no change worth a word, but
    // a reordering alone still makes the reads differ: name nothing then.
    return change;
}

std::u16string entryStateChangeText(const EntryStateChange& change, std::u16string_view removedText,
                                    std::u16string_view createdText)
{
    if (change.removed) return std::u16string(removedText);
    if (change.created) return std::u16string(createdText);
    constexpr std::size_t shownAtMost = 5;
    std::u16string text;
    std::size_t shown = 0;
    auto add = [&](const std::u16string& name) {
        // Of seven names, five are written, the sixth becomes the dots and raises shown to 6, and
        // the seventh is dropped.
        if (shown == shownAtMost) {
            text += u", ...";
            ++shown;
            return;
        }
        if (shown > shownAtMost) return;
        if (!text.empty()) text += u", ";
        text += name;
        ++shown;
    };
    for (const auto& name : change.values) add(name);
    // A trailing backslash tells keys from values. The entry's own key has an empty path and would
    // show as a bare backslash, so it gets a word instead.
    for (const auto& name : change.keys) add(name.empty() ? u"(key)" : name + u"\\");
    return text;
}
