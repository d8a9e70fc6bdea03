#include "registry/backupRules.h"

#include <array>

#include "registry/entryRules.h"

namespace {

constexpr std::u16string_view machineUninstall = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr std::u16string_view userUninstall = u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr std::u16string_view productsKey =
    u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\S-1-5-18\\Products";
constexpr std::u16string_view wow64Node = u"WOW6432Node";

// Only A to Z change, so names that differ in the case of an accented letter count as different.
char16_t asciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

bool sameSegment(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

// The segments are views into path, which must outlive them. There is at least one: an empty path
// gives one empty segment, and "a\" gives "a" and "", so callers may read segments[0] unasked.
std::vector<std::u16string_view> segmentsOf(std::u16string_view path)
{
    std::vector<std::u16string_view> segments;
    for (std::size_t start = 0;;) {
        const auto slash = path.find(u'\\', start);
        segments.push_back(path.substr(start, slash == std::u16string_view::npos ? std::u16string_view::npos
                                                                                   : slash - start));
        if (slash == std::u16string_view::npos) return segments;
        start = slash + 1;
    }
}

// Compares segments[from...] with the segments of a path; true when they
// all match, with `from` moved past them.
bool takePrefix(const std::vector<std::u16string_view>& segments, std::size_t& from, std::u16string_view prefix)
{
    const auto wanted = segmentsOf(prefix);
    // from must not exceed segments.size(), or the unsigned subtraction wraps. A mismatch leaves
    // from where it was, so a caller can try another prefix from the same spot.
    if (segments.size() - from < wanted.size()) return false;
    for (std::size_t i = 0; i < wanted.size(); ++i)
        if (!sameSegment(segments[from + i], wanted[i])) return false;
    from += wanted.size();
    return true;
}

std::u16string joined(const std::vector<std::u16string_view>& segments, std::size_t from)
{
    std::u16string path;
    for (std::size_t i = from; i < segments.size(); ++i) {
        if (i > from) path += u'\\';
        path += segments[i];
    }
    return path;
}

// HKLM\SOFTWARE\[WOW6432Node\]<rest>: where the rest starts, and the view.
bool takeMachineSoftware(const std::vector<std::u16string_view>& segments, std::size_t& from, bool& wow32)
{
    if (!takePrefix(segments, from, u"SOFTWARE")) return false;
    // A missing WOW6432Node is no failure: it just means the 64-bit view, and from stays behind
    // SOFTWARE.
    wow32 = takePrefix(segments, from, wow64Node);
    return true;
}

enum class KeyKind { outside, entry, product };

// kind says which fields count: entryName and subPath for an entry, packedCode for a product. For
// an outside key, place may be half filled and must not be used.
struct PlacedKey {
    KeyKind kind = KeyKind::outside;
    EntryPlace place;
    std::u16string entryName;
    std::u16string subPath;
    std::u16string packedCode; // of a product key
};

PlacedKey placeOf(std::u16string_view path)
{
    PlacedKey placed;
    const auto segments = segmentsOf(path);
    for (const auto segment : segments)
        if (!isEntryKeyName(segment)) return placed;

    std::size_t at = 1;
    if (sameSegment(segments[0], u"HKEY_LOCAL_MACHINE")) {
        placed.place.root = EntryRoot::localMachine;
        std::size_t product = 1;
        bool productWow32 = false;
        if (takeMachineSoftware(segments, product, productWow32) &&
            takePrefix(segments, product, productsKey.substr(std::u16string_view(u"SOFTWARE\\").size())) &&
            segments.size() == product + 2 && sameSegment(segments[product + 1], u"InstallProperties")) {
            placed.kind = KeyKind::product;
            placed.place.wow32 = productWow32;
            placed.packedCode = std::u16string(segments[product]);
            return placed;
        }
        if (!takeMachineSoftware(segments, at, placed.place.wow32) ||
            !takePrefix(segments, at, machineUninstall.substr(std::u16string_view(u"SOFTWARE\\").size())))
            return placed;
    } else if (sameSegment(segments[0], u"HKEY_CURRENT_USER")) {
        placed.place.root = EntryRoot::currentUser;
        if (!takePrefix(segments, at, userUninstall)) return placed;
    } else {
        return placed;
    }
    if (at == segments.size()) return placed; // the Uninstall key itself
    placed.kind = KeyKind::entry;
    placed.entryName = std::u16string(segments[at]);
    placed.subPath = joined(segments, at + 1);
    return placed;
}

bool isDisplayNameOnly(const std::vector<RegFileValue>& values)
{
    return values.size() == 1 && sameSegment(values[0].name, u"DisplayName") &&
           (values[0].type == regtype::string || values[0].type == regtype::expandString);
}

RestorePlan refused(RegFileError error, const RegFileKey& key)
{
    RestorePlan plan;
    plan.error = error;
    plan.line = key.line;
    plan.key = key.path;
    return plan;
}

// Reads little-endian UTF-16 up to the first NUL: the bytes 41 00 42 00 00 00 give "AB". An odd
// last byte is ignored, and empty data gives an empty text.
std::u16string textOf(const std::vector<std::uint8_t>& data)
{
    std::u16string text;
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        const auto c = static_cast<char16_t>(data[i] | data[i + 1] << 8);
        if (c == u'\0') break;
        text += c;
    }
    return text;
}

bool holdsNul(std::u16string_view text)
{
    return text.find(u'\0') != std::u16string_view::npos;
}

// The registry's calls take a name up to its first NUL: a path or a value
// name that holds one would write another key or value than it names.
bool namesOnlyWhatItSays(const RegFileKey& key)
{
    if (holdsNul(key.path)) return false;
    for (const auto& value : key.values)
        if (holdsNul(value.name)) return false;
    return true;
}

} // namespace

RestorePlan planRestore(const RegFileContent& content)
{
    for (const auto& key : content.keys)
        if (!namesOnlyWhatItSays(key)) return refused(RegFileError::nulInName, key);

    RestorePlan plan;
    bool haveEntry = false, haveEntryKey = false;
    for (const auto& key : content.keys) {
        const PlacedKey placed = placeOf(key.path);
        if (placed.kind == KeyKind::outside) return refused(RegFileError::outside, key);
        if (placed.kind != KeyKind::entry) continue;
        if (!haveEntry) {
            haveEntry = true;
            plan.place = placed.place;
            plan.entryName = placed.entryName;
        } else if (placed.place.root != plan.place.root || placed.place.wow32 != plan.place.wow32 ||
                   !sameSegment(placed.entryName, plan.entryName)) {
            // One file restores one entry in one place. Case is ignored, so "App" and "app\Sub"
            // belong together, under the spelling met first.
            return refused(RegFileError::severalEntries, key);
        }
        if (placed.subPath.empty()) haveEntryKey = true;
        // The file's order is kept, and a path listed twice stays twice: written in turn, the
        // later values win.
        plan.keys.push_back({placed.subPath, key.values});
    }
    // Subkeys alone don't make an entry, and neither does a file without keys. This error has no
    // line or key, as no single key is at fault.
    if (!haveEntryKey) {
        RestorePlan none;
        none.error = RegFileError::noEntry;
        return none;
    }

    // The product key only of this entry, in one view, and only its display
    // name. The plan keeps one product key: a second one in the other view
    // would not be written.
    const std::u16string packed = utf16Of(packProductCode(utf8Of(plan.entryName)));
    for (const auto& key : content.keys) {
        const PlacedKey placed = placeOf(key.path);
        if (placed.kind != KeyKind::product) continue;
        // An empty packed code matches no product, so any product key is then refused, as it is
        // for an entry of HKEY_CURRENT_USER.
        if (plan.place.root != EntryRoot::localMachine || packed.empty() || !sameSegment(placed.packedCode, packed) ||
            !isDisplayNameOnly(key.values) || (plan.productDisplayName && plan.productWow32 != placed.place.wow32))
            return refused(RegFileError::outside, key);
        plan.productDisplayName = key.values[0];
        plan.productWow32 = placed.place.wow32;
    }
    return plan;
}

RestorePlan planBackupRestore(const RegFileContent& content)
{
    // Our files are UTF-16: nothing of them is read as ANSI.
    const AnsiDecoder noAnsi = [](std::string_view) { return std::u16string(); };
    const auto readBack = [&](const RegFileContent& written) {
        const std::vector<std::uint8_t> bytes = regFileBytes(written);
        return parseRegFile(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), noAnsi);
    };
    const auto sameKeys = [](const RegFileContent& read, const RegFileContent& written) {
        if (read.keys.size() != written.keys.size()) return false;
        for (std::size_t i = 0; i < read.keys.size(); ++i)
            if (read.keys[i].path != written.keys[i].path || read.keys[i].values != written.keys[i].values)
                return false;
        return true;
    };
    const RegFileParse parsed = readBack(content);
    if (parsed.error == RegFileError::none && sameKeys(parsed.content, content)) return planRestore(parsed.content);

    // The file would not give the content back: the first key that a file
    // of its own does not carry is the one at fault.
    RestorePlan plan;
    plan.error = parsed.error == RegFileError::none ? RegFileError::malformed : parsed.error;
    if (plan.error == RegFileError::tooLarge) return plan; // the whole file, not one key
    for (const auto& key : content.keys) {
        const RegFileContent alone{{key}};
        const RegFileParse one = readBack(alone);
        if (one.error != RegFileError::none || !sameKeys(one.content, alone)) {
            if (one.error != RegFileError::none) plan.error = one.error;
            plan.key = key.path;
            break;
        }
    }
    return plan;
}

std::u16string entryDisplayName(const RestorePlan& plan)
{
    if (plan.productDisplayName) {
        const std::u16string name = textOf(plan.productDisplayName->data);
        // An empty name falls through to the entry's own DisplayName, then to the key name.
        if (!name.empty()) return name;
    }
    for (const auto& key : plan.keys) {
        if (!key.subPath.empty()) continue;
        for (const auto& value : key.values) {
            if (!sameSegment(value.name, u"DisplayName")) continue;
            if (value.type != regtype::string && value.type != regtype::expandString) continue;
            const std::u16string name = textOf(value.data);
            if (!name.empty()) return name;
        }
    }
    return plan.entryName;
}

std::u16string_view uninstallSubKey(EntryRoot root)
{
    return root == EntryRoot::currentUser ? userUninstall : machineUninstall;
}

std::u16string productSubKey(std::u16string_view packedCode)
{
    std::u16string path(productsKey);
    path += u'\\';
    path += packedCode;
    path += u"\\InstallProperties";
    return path;
}

std::u16string regFileKeyPath(std::u16string_view rootName, std::u16string_view subKey, bool wow32)
{
    std::u16string path(rootName);
    const auto segments = segmentsOf(subKey);
    // A path that already names WOW6432Node isn't given a second one. Otherwise
    // "SOFTWARE\Microsoft" becomes "SOFTWARE\WOW6432Node\Microsoft".
    const bool redirected = wow32 && sameSegment(rootName, u"HKEY_LOCAL_MACHINE") && sameSegment(segments[0], u"SOFTWARE") &&
                            !(segments.size() > 1 && sameSegment(segments[1], wow64Node));
    if (subKey.empty()) return path;
    path += u'\\';
    if (!redirected) {
        path += subKey;
        return path;
    }
    path += segments[0];
    path += u'\\';
    path += wow64Node;
    if (segments.size() > 1) {
        path += u'\\';
        path += joined(segments, 1);
    }
    return path;
}

std::u16string backupFileName(const BackupTime& time, std::u16string_view action, std::u16string_view keyName)
{
    // Pads with zeros on the left: 7 at width 2 gives "07". Digits beyond the width are lost from
    // the front.
    auto digits = [](int number, int width) {
        std::u16string text;
        for (int i = 0; i < width; ++i) {
            text.insert(text.begin(), static_cast<char16_t>(u'0' + number % 10));
            number /= 10;
        }
        return text;
    };
    // Fixed widths, largest unit first, make the names sort by time as plain text: 14:07:09 and 42
    // ms give "140709-042".
    std::u16string name = digits(time.year, 4) + digits(time.month, 2) + digits(time.day, 2) + u"-" +
                          digits(time.hour, 2) + digits(time.minute, 2) + digits(time.second, 2) + u"-" +
                          digits(time.millisecond, 3) + u" " + std::u16string(action) + u" ";

    auto isHigh = [](char16_t c) { return c >= 0xD800 && c <= 0xDBFF; };
    auto isLow = [](char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; };
    std::u16string key(keyName.substr(0, 100));
    // A surrogate pair cut in two leaves half a character: drop it.
    if (keyName.size() > key.size() && isHigh(key.back()) && isLow(keyName[key.size()])) key.pop_back();
    constexpr std::u16string_view unsafe = u"\\/:*?\"<>|";
    for (std::size_t i = 0; i < key.size(); ++i) {
        char16_t& c = key[i];
        if (isHigh(c) && i + 1 < key.size() && isLow(key[i + 1])) {
            ++i; // a whole pair
            continue;
        }
        // A half without its other half has no character that a file
        // name could carry.
        if (c < 0x20 || isHigh(c) || isLow(c) || unsafe.find(c) != std::u16string_view::npos) c = u'_';
    }
    // Must come before the look at the last character, since back() needs a text that isn't empty.
    if (key.empty()) key = u"_";
    if (key.back() == u'.' || key.back() == u' ') key.back() = u'_';
    return name + key + u".reg";
}
