/*
 * Fills, reads, compares and deletes registry trees, and starts regedit with given arguments. The
 * seed functions write through setValue; snapshot walks a tree with take into a map from key path
 * to values, and difference compares two such maps. The caller's view flag goes into every open,
 * create and delete, so that a whole operation stays on the same 32-bit or 64-bit side of the
 * registry. Failed checks are recorded as gtest failures, while a tree that is absent is simply an
 * empty snapshot or nothing to delete.
 */
#include "testRegTree.h"

#include <gtest/gtest.h>

#include <cwctype>

namespace regtree {

namespace {

// The registry ignores case in key and value names, so snapshots are keyed by upper-case names and
// a change of case alone is no difference.
std::wstring upper(std::wstring text)
{
    for (auto& c : text) c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

// For messages only: each UTF-16 unit from 128 up becomes one '?'. Lookups use the full wide
// names, so names that print alike are still told apart.
std::string narrow(const std::wstring& text)
{
    std::string out;
    for (const wchar_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

// Reads one key and, by recursion, those below it. The caller keeps ownership of key; only the
// subkeys opened here are closed here.
void take(HKEY key, const std::wstring& below, REGSAM view, Snapshot& into)
{
    // The entry is made before any value is read, so a key without values still appears in the
    // snapshot.
    auto& values = into[upper(below)];
    for (DWORD index = 0;; ++index) {
        wchar_t name[16384];
        DWORD nameLength = 16384, type = 0, size = 0;
        // With no data buffer this call gives the type and the size in bytes, which the second
        // call needs.
        if (RegEnumValueW(key, index, name, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
        Value value;
        value.type = type;
        value.data.resize(size);
        // The length goes in as the buffer's room and comes back as the name's length. After
        // "DisplayName" it holds 11, too little for the 12 units with the null, so it must be
        // reset.
        nameLength = 16384;
        EXPECT_EQ(RegEnumValueW(key, index, name, &nameLength, nullptr, &type, value.data.data(), &size), ERROR_SUCCESS);
        value.data.resize(size);
        values[upper(std::wstring(name, nameLength))] = value;
    }
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD length = 256;
        if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        HKEY sub;
        ASSERT_EQ(RegOpenKeyExW(key, name, 0, KEY_READ | view, &sub), ERROR_SUCCESS);
        // The starting key has an empty path, so its children get no leading backslash: Sub, then
        // Sub\Deeper.
        take(sub, below.empty() ? std::wstring(name, length) : below + L"\\" + std::wstring(name, length), view, into);
        RegCloseKey(sub);
    }
}

} // namespace

Snapshot snapshot(HKEY root, const std::wstring& path, REGSAM view)
{
    Snapshot taken;
    HKEY key;
    // A missing key gives a snapshot with no entries, while an existing key without values gives
    // one entry with an empty path.
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) return taken;
    take(key, L"", view, taken);
    RegCloseKey(key);
    return taken;
}

// Returns the first difference found, or an empty string when the trees match.
std::string difference(const Snapshot& expected, const Snapshot& actual)
{
    for (const auto& [key, values] : expected) {
        const auto found = actual.find(key);
        if (found == actual.end()) return "key missing: " + narrow(key);
        for (const auto& [name, value] : values) {
            const auto other = found->second.find(name);
            if (other == found->second.end()) return "value missing: " + narrow(key) + " / " + narrow(name);
            if (other->second.type != value.type)
                return "type of " + narrow(key) + " / " + narrow(name) + ": " + std::to_string(other->second.type) +
                       " instead of " + std::to_string(value.type);
            if (other->second.data != value.data)
                return "data of " + narrow(key) + " / " + narrow(name) + ": " +
                       std::to_string(other->second.data.size()) + " bytes instead of " +
                       std::to_string(value.data.size()) + ", or other bytes";
        }
        // Every expected name has been found by now, so a different count can only mean extra
        // values; the count of keys below works the same way.
        if (found->second.size() != values.size()) return "more values in " + narrow(key);
    }
    if (actual.size() != expected.size()) return "more keys: " + std::to_string(actual.size()) + " instead of " +
                                                  std::to_string(expected.size());
    return "";
}

void setValue(HKEY root, const std::wstring& path, const wchar_t* name, DWORD type,
              const std::vector<std::uint8_t>& data, REGSAM view)
{
    HKEY key;
    // Creates missing keys along the path too, so one call can make Sub\Deeper\Deepest.
    ASSERT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS | view, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, name, 0, type, data.data(), static_cast<DWORD>(data.size())), ERROR_SUCCESS);
    RegCloseKey(key);
}

std::vector<std::uint8_t> utf16(const std::wstring& text, bool terminated)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    // The length comes from size(), so inner nulls are kept. "AB" gives 41 00 42 00, and 00 00
    // more when terminated.
    std::vector<std::uint8_t> data(bytes, bytes + text.size() * sizeof(wchar_t));
    if (terminated) data.insert(data.end(), {0, 0});
    return data;
}

void deleteTree(HKEY root, const std::wstring& path, REGSAM view)
{
    HKEY key;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_ALL_ACCESS | view, &key) != ERROR_SUCCESS) return;
    // The names are collected first, because deleting while enumerating would shift the indexes
    // and skip keys.
    std::vector<std::wstring> subKeys;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD length = 256;
        if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        subKeys.emplace_back(name, length);
    }
    RegCloseKey(key);
    for (const auto& sub : subKeys) deleteTree(root, path + L"\\" + sub, view);
    // RegDeleteKeyExW refuses a key that still has subkeys, hence the children first.
    RegDeleteKeyExW(root, path.c_str(), view, 0);
}

void seedEveryType(HKEY root, const std::wstring& path, REGSAM view)
{
    std::vector<std::uint8_t> binary(3000);
    // As 31 is odd, each run of 256 bytes holds every byte value once: 7, 38, 69 and so on.
    for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<std::uint8_t>(i * 31 + 7);
    std::wstring longText;
    for (int i = 0; i < 20000; ++i) longText += static_cast<wchar_t>(L'a' + i % 26);
    const std::wstring foreign = L"\u041F\u0440\u0438\u043C\u0435\u0440 \u65E5\u672C \u2603 \U0001F600 caf\u00E9";

    setValue(root, path, L"", REG_SZ, utf16(L"The default value"), view);
    setValue(root, path, L"DisplayName", REG_SZ, utf16(L"Every \"type\" \\ entry"), view);
    setValue(root, path, L"UninstallString", REG_SZ, utf16(L"\"C:\\Program Files\\Every\\uninst.exe\" /x"), view);
    setValue(root, path, L"Foreign", REG_SZ, utf16(foreign), view);
    setValue(root, path, foreign.c_str(), REG_SZ, utf16(L"a name outside every code page"), view);
    setValue(root, path, L"Empty", REG_SZ, utf16(L""), view);
    setValue(root, path, L"Long", REG_SZ, utf16(longText), view);
    setValue(root, path, L"Tab\tand \"quote\"", REG_SZ, utf16(L"tab\there"), view);
    setValue(root, path, L"InstallLocation", REG_EXPAND_SZ, utf16(L"%ProgramFiles%\\Every"), view);
    setValue(root, path, L"EmptyExpand", REG_EXPAND_SZ, utf16(L""), view);
    // The explicit 14 keeps the inner nulls; with utf16's terminator that makes 15 units. The
    // empty string in the middle looks like the end of the list to a reader that stops at a double
    // null.
    setValue(root, path, L"List", REG_MULTI_SZ, utf16(std::wstring(L"first\0\0third\0\0", 14)), view);
    setValue(root, path, L"EmptyList", REG_MULTI_SZ, utf16(L""), view);
    // Little-endian bytes: 0x0600, which is 1536.
    setValue(root, path, L"EstimatedSize", REG_DWORD, {0x00, 0x06, 0x00, 0x00}, view);
    setValue(root, path, L"AllBits", REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}, view);
    setValue(root, path, L"BigEndian", REG_DWORD_BIG_ENDIAN, {0, 0, 1, 2}, view);
    setValue(root, path, L"Quad", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 0x80}, view);
    setValue(root, path, L"Binary", REG_BINARY, binary, view);
    setValue(root, path, L"EmptyBinary", REG_BINARY, {}, view);
    setValue(root, path, L"None", REG_NONE, {}, view);
    setValue(root, path, L"NoneWithBytes", REG_NONE, {1, 2}, view);
    setValue(root, path, L"Resources", REG_RESOURCE_LIST, {9, 8, 7}, view);
    setValue(root, path, L"OwnType", 0x12345, {0xAB}, view);
    setValue(root, path + L"\\Sub", L"Inner", REG_SZ, utf16(L"below"), view);
    setValue(root, path + L"\\Sub\\Deeper\\Deepest", L"", REG_DWORD, {1, 0, 0, 0}, view);
    // Created directly, since setValue would leave a value in it.
    HKEY empty;
    RegCreateKeyExW(root, (path + L"\\Empty subkey").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &empty,
                    nullptr);
    RegCloseKey(empty);
}

void seedOddValues(HKEY root, const std::wstring& path, REGSAM view)
{
    setValue(root, path, L"NoNul", REG_SZ, utf16(L"AB", false), view);
    // Three bytes, one and a half UTF-16 units.
    setValue(root, path, L"OddLength", REG_SZ, {0x41, 0x00, 0x42}, view);
    setValue(root, path, L"InnerNul", REG_SZ, {0x41, 0, 0, 0, 0x42, 0, 0, 0}, view);
    setValue(root, path, L"NoBytes", REG_SZ, {}, view);
    setValue(root, path, L"Lines", REG_SZ, utf16(L"one\r\ntwo"), view);
    setValue(root, path, L"ExpandNoNul", REG_EXPAND_SZ, utf16(L"%X%", false), view);
    setValue(root, path, L"ListNoEnd", REG_MULTI_SZ, utf16(L"a", false), view);
    setValue(root, path, L"ShortDword", REG_DWORD, {1, 2, 3}, view);
    setValue(root, path, L"LongDword", REG_DWORD, {1, 2, 3, 4, 5}, view);
}

DWORD runRegedit(const std::wstring& arguments)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // Wine now and then refuses a start (ERROR_INTERNAL_ERROR) while the
    // prefix is busy: tried again for up to 30 seconds.
    const DWORD deadline = GetTickCount() + 30000;
    for (;;) {
        // CreateProcessW may write into its command line, so each attempt gets a fresh, writable
        // string.
        std::wstring commandLine = L"regedit.exe " + arguments;
        // A 32-bit process that names C:\windows\regedit.exe is given the
        // 32-bit one from SysWOW64 unless redirection is off for the start.
        PVOID redirection = nullptr;
        const BOOL redirectionOff = Wow64DisableWow64FsRedirection(&redirection);
        const BOOL started = CreateProcessW(L"C:\\windows\\regedit.exe", commandLine.data(), nullptr, nullptr, FALSE,
                                            0, nullptr, nullptr, &startup, &process);
        // Read before redirection is restored, as that call may replace the error.
        const DWORD error = GetLastError();
        if (redirectionOff) Wow64RevertWow64FsRedirection(redirection);
        if (started) break;
        // The signed difference survives the wrap of the tick count: at 0xFFFFFF00 with a deadline
        // of 0x00000100 it is -512, so still early.
        if (static_cast<LONG>(GetTickCount() - deadline) >= 0) {
            ADD_FAILURE() << "regedit did not start: " << error;
            return static_cast<DWORD>(-1);
        }
        Sleep(250);
    }
    // A timeout is recorded but does not stop regedit; the code returned is then STILL_ACTIVE
    // (259).
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0) << "regedit did not end";
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return code;
}

} // namespace regtree
