// The registry file reader and the restore plan, on any bytes.
//
// A file is taken whole or refused whole. What is taken writes back to a
// file that reads back to the same keys and values. A plan that is accepted
// names only keys of one entry in one place (and that entry's product key's
// display name), each by key names: none empty, none with a NUL, none longer
// than 255 units ("." and ".." are names like any other). What a file takes,
// a backup of it takes the same way. Any key name gets a backup file name
// that can be written.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "registry/backupRules.h"
#include "registry/entryRules.h"
#include "registry/regFile.h"

namespace {

[[noreturn]] void broken(const char* what, std::u16string_view detail = {})
{
    std::fprintf(stderr, "invariant broken: %s %s\n", what, utf8Of(detail).c_str());
    std::abort();
}

void check(bool holds, const char* what, std::u16string_view detail = {})
{
    if (!holds) broken(what, detail);
}

// Windows-1252 is not at hand here; Latin-1 stands in for the ANSI code page,
// as in the unit tests.
std::u16string latin1(std::string_view bytes)
{
    std::u16string text;
    text.reserve(bytes.size());
    for (const char c : bytes) text += static_cast<char16_t>(static_cast<unsigned char>(c));
    return text;
}

char16_t lower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

bool sameIgnoringAsciiCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

std::vector<std::u16string_view> segmentsOf(std::u16string_view path)
{
    std::vector<std::u16string_view> segments;
    for (std::size_t start = 0;;) {
        const auto slash = path.find(u'\\', start);
        if (slash == std::u16string_view::npos) {
            segments.push_back(path.substr(start));
            return segments;
        }
        segments.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
}

bool plainSegment(std::u16string_view segment)
{
    return !segment.empty() && segment.size() <= 255 && segment.find(u'\0') == std::u16string_view::npos;
}

bool holdsNul(std::u16string_view text)
{
    return text.find(u'\0') != std::u16string_view::npos;
}

// The place's Uninstall key as a file writes it, written out here rather
// than taken from the code under test.
std::u16string placePath(const EntryPlace& place)
{
    if (place.root == EntryRoot::currentUser)
        return u"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
    return place.wow32 ? u"HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
                       : u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
}

std::u16string productPath(bool wow32, std::u16string_view packed)
{
    std::u16string path = wow32 ? u"HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\" : u"HKEY_LOCAL_MACHINE\\SOFTWARE\\";
    path += u"Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\S-1-5-18\\Products\\";
    path += packed;
    path += u"\\InstallProperties";
    return path;
}

bool sameValues(const std::vector<RegFileValue>& a, const std::vector<RegFileValue>& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].type != b[i].type || a[i].data != b[i].data) return false;
    return true;
}

void checkRoundTrip(const RegFileContent& content)
{
    const std::vector<std::uint8_t> bytes = regFileBytes(content);
    const RegFileParse back = parseRegFile(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                           latin1);
    check(back.error == RegFileError::none, "what was read does not read back");
    check(back.content.keys.size() == content.keys.size(), "keys lost or gained in the round trip");
    for (std::size_t k = 0; k < content.keys.size(); ++k) {
        check(back.content.keys[k].path == content.keys[k].path, "key path changed in the round trip",
              content.keys[k].path);
        check(sameValues(back.content.keys[k].values, content.keys[k].values), "values changed in the round trip",
              content.keys[k].path);
    }
}

void checkPlan(const RegFileContent& content, const RestorePlan& plan)
{
    if (plan.error != RegFileError::none) {
        check(plan.keys.empty(), "a refused plan keeps keys");
        return;
    }
    check(plainSegment(plan.entryName) && plan.entryName.find(u'\\') == std::u16string::npos,
          "the entry's name is not one plain segment", plan.entryName);

    const std::u16string entryPath = placePath(plan.place) + u"\\" + plan.entryName;
    bool entryKey = false;
    for (const auto& key : plan.keys) {
        if (key.subPath.empty()) entryKey = true;
        else
            for (const auto segment : segmentsOf(key.subPath))
                check(plainSegment(segment), "a subkey segment is not plain", key.subPath);
        for (const auto& value : key.values) check(!holdsNul(value.name), "a value name holds a NUL", value.name);
    }
    check(entryKey, "a plan without the entry's own key");

    // Every key of the file is a key of the plan, in order, under the entry,
    // or the entry's product key with its display name alone.
    const std::u16string packed = utf16Of(packProductCode(utf8Of(plan.entryName)));
    std::size_t next = 0;
    for (const auto& key : content.keys) {
        if (next < plan.keys.size()) {
            std::u16string planned = entryPath;
            if (!plan.keys[next].subPath.empty()) planned += u"\\" + plan.keys[next].subPath;
            if (sameIgnoringAsciiCase(key.path, planned)) {
                check(sameValues(key.values, plan.keys[next].values), "a planned key's values differ", key.path);
                ++next;
                continue;
            }
        }
        check(plan.productDisplayName.has_value(), "a key of the file outside the entry", key.path);
        check(plan.place.root == EntryRoot::localMachine && !packed.empty(), "a product key for no product", key.path);
        check(sameIgnoringAsciiCase(key.path, productPath(plan.productWow32, packed)), "a key outside the entry",
              key.path);
        check(key.values.size() == 1 && sameIgnoringAsciiCase(key.values[0].name, u"DisplayName"),
              "the product key holds more than its display name", key.path);
    }
    check(next == plan.keys.size(), "the plan holds keys the file does not");
    if (plan.productDisplayName) check(!holdsNul(plan.productDisplayName->name), "the product's value name holds a NUL");
}

// The backup of the entry gets a file name that a file system can carry:
// no control character, none of \ / : * ? " < > |, no half of a surrogate
// pair without its other half, no dot or blank at its end.
void checkBackupFileName(std::u16string_view keyName)
{
    const std::u16string name = backupFileName(BackupTime{2026, 1, 2, 3, 4, 5, 6}, u"remove", keyName);
    const std::u16string_view stem = std::u16string_view(name).substr(0, name.size() - 4);
    check(name.ends_with(u".reg") && !stem.ends_with(u'.') && !stem.ends_with(u' '), "a file name's end", name);
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char16_t c = name[i];
        check(c >= 0x20 && std::u16string_view(u"\\/:*?\"<>|").find(c) == std::u16string_view::npos,
              "a file name with a character it cannot carry", name);
        if (c >= 0xD800 && c <= 0xDBFF) {
            check(i + 1 < name.size() && name[i + 1] >= 0xDC00 && name[i + 1] <= 0xDFFF,
                  "a file name with half a surrogate pair", name);
            ++i;
        } else {
            check(c < 0xDC00 || c > 0xDFFF, "a file name with half a surrogate pair", name);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const RegFileParse parsed = parseRegFile(bytes, latin1);
    if (parsed.error != RegFileError::none) {
        check(parsed.content.keys.empty(), "a refused file keeps keys");
        return 0;
    }
    for (const auto& key : parsed.content.keys) {
        check(!holdsNul(key.path), "a key path with a NUL was read", key.path);
        for (const auto& value : key.values) check(!holdsNul(value.name), "a value name with a NUL was read", value.name);
    }
    checkRoundTrip(parsed.content);
    const RestorePlan plan = planRestore(parsed.content);
    checkPlan(parsed.content, plan);
    // A file's content round-trips, so its backup is planned as it is.
    const RestorePlan backup = planBackupRestore(parsed.content);
    check(backup.error == plan.error && backup.keys.size() == plan.keys.size() && backup.entryName == plan.entryName,
          "the backup of what a file holds is planned otherwise");
    // Any key name, whether a plan takes it or not.
    for (const auto& key : parsed.content.keys) checkBackupFileName(key.path.substr(key.path.rfind(u'\\') + 1));
    return 0;
}
