// Whole key trees for the tests of backups and restores: seeded with values
// of every type, taken whole through the raw registry calls (independently
// of the code under test) and compared, and the system's registry editor
// run as the peer that imports and exports registry files.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace regtree {

struct Value {
    DWORD type = REG_NONE;
    std::vector<std::uint8_t> data;
    bool operator==(const Value&) const = default;
};
// Key paths below the snapshot's key ("" for the key itself) and value
// names, both upper-cased as the registry compares them.
using Snapshot = std::map<std::wstring, std::map<std::wstring, Value>>;

// Every call takes the view it works in: the 64-bit view unless told, the
// one of testreg's fixtures and of the machine place's entries in both builds.

// Nothing when the key does not exist.
Snapshot snapshot(HKEY root, const std::wstring& path, REGSAM view = KEY_WOW64_64KEY);
// "" when equal, else the first difference in words.
std::string difference(const Snapshot& expected, const Snapshot& actual);

void setValue(HKEY root, const std::wstring& path, const wchar_t* name, DWORD type,
              const std::vector<std::uint8_t>& data, REGSAM view = KEY_WOW64_64KEY);
std::vector<std::uint8_t> utf16(const std::wstring& text, bool terminated = true);
void deleteTree(HKEY root, const std::wstring& path, REGSAM view = KEY_WOW64_64KEY);

// An entry as the registry editor carries it through its own export and
// import: every type, the default value, empty and long values, text
// outside every code page, a REG_MULTI_SZ with empty strings, subkeys.
void seedEveryType(HKEY root, const std::wstring& path, REGSAM view = KEY_WOW64_64KEY);
// Values that only an exact copy keeps: strings without their NUL, of an
// odd length or with NULs inside, a REG_DWORD of three bytes.
void seedOddValues(HKEY root, const std::wstring& path, REGSAM view = KEY_WOW64_64KEY);

// Runs the system's registry editor, C:\windows\regedit.exe, with the
// arguments and waits; its exit code. It is the 64-bit one on 64-bit Windows,
// also for a 32-bit test, so that a path without WOW6432Node always means the
// 64-bit view, as in a person's registry editor.
DWORD runRegedit(const std::wstring& arguments);

} // namespace regtree
