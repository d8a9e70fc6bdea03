// Fixtures over the real registry of the throwaway Wine prefix. They write
// through the raw wide calls, independently of the code under test.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "registry/entryId.h"

// Failure messages show an entry's key name unit by unit where it is not ASCII.
inline void PrintTo(const EntryId& entry, std::ostream* out)
{
    *out << "EntryId{";
    for (wchar_t c : entry.keyName) {
        if (c >= 0x20 && c < 0x7F) *out << static_cast<char>(c);
        else *out << "\\u" << std::hex << static_cast<unsigned>(c) << std::dec;
    }
    *out << "}";
}

namespace testreg {

// "SOFTWARE\...\Uninstall" and "...\Products", without the leading backslash.
extern const wchar_t* const uninstallPath;
extern const wchar_t* const productsPath;

// A place of uninstall entries as the tests reach it: its root key, view
// and Uninstall path (without a leading backslash). Every helper without a
// place works on the machine's 64-bit view, the place of EntryId{name}.
struct Place {
    HKEY root;
    REGSAM view;
    const wchar_t* uninstall;
    std::wstring entryPath(const std::wstring& keyName) const;
};
inline const Place machine64{HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY,
                             L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"};
inline const Place machine32{HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY,
                             L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"};
inline const Place currentUser{HKEY_CURRENT_USER, KEY_WOW64_64KEY,
                               L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"};
// The places of this Windows: the 32-bit view only on a 64-bit one.
std::vector<Place> places();
// The current user's Installer products below HKLM (64-bit view).
std::wstring userProductsPath();

HKEY createKeyAt(const Place& place, const std::wstring& path);
bool keyExistsAt(const Place& place, const std::wstring& path);
// Deletes HKLM\path with its subkeys, in the fixtures' (64-bit) view.
void deleteTree(const std::wstring& path);
std::wstring readStringAt(const Place& place, const std::wstring& path, const wchar_t* name);
// An entry with a display name and an uninstall command (empty: not written).
void addEntryAt(const Place& place, const std::wstring& keyName, const std::wstring& displayName,
                const std::wstring& uninstall);

// Empties the Uninstall key of every place and the machine's and the
// user's Installer products, creating them.
// Tests only run when the test runner marked the registry as throwaway.
void resetRegistry();
bool registryIsThrowaway();

std::wstring wide(const std::string& utf8);

// Creates (or opens) HKLM\path\... and returns it opened with full access.
HKEY createKey(const std::wstring& path);
// Creates HKLM\parentPath\name through the native call, which takes any
// name the registry holds, embedded NULs included (the Win32 calls cut a
// name at its first NUL).
void createKeyNamed(const std::wstring& parentPath, const std::wstring& name);
// Sets a string value of HKLM\parentPath\name through the native calls.
void setStringNamed(const std::wstring& parentPath, const std::wstring& name, const wchar_t* valueName,
                    const std::wstring& text);
// Whether HKLM\parentPath\name exists, the name taken exactly.
bool keyExistsNamed(const std::wstring& parentPath, const std::wstring& name);
void setString(const std::wstring& path, const wchar_t* name, const std::wstring& text, DWORD type = REG_SZ);
void setDword(const std::wstring& path, const wchar_t* name, std::uint32_t value);
void setBytes(const std::wstring& path, const wchar_t* name, DWORD type, const std::vector<std::uint8_t>& bytes);
bool keyExists(const std::wstring& path);
bool valueExists(const std::wstring& path, const wchar_t* name);
DWORD valueType(const std::wstring& path, const wchar_t* name);
std::wstring readString(const std::wstring& path, const wchar_t* name);

std::wstring entryPath(const std::wstring& keyName);
// HKLM\path of the fixtures (the 64-bit view) as the registry editor shows it.
std::wstring machinePathAsShown(const std::wstring& path);
std::wstring productPath(const std::wstring& packedCode);

// An uninstall entry with the usual values; empty texts are not written.
void addEntry(const std::wstring& keyName, const std::wstring& displayName, const std::wstring& uninstall,
              const std::wstring& quietUninstall = L"");

// Replaces a key's DACL for the scope of the object, restoring the original.
class ScopedDacl {
public:
    ScopedDacl(const std::wstring& path, const wchar_t* sddl);
    ~ScopedDacl();
    ScopedDacl(const ScopedDacl&) = delete;
    ScopedDacl& operator=(const ScopedDacl&) = delete;

private:
    HKEY key_ = nullptr;
    std::vector<std::uint8_t> original_;
};

// Read-only: KEY_READ for everyone, nothing else. Nothing: an empty DACL.
inline constexpr const wchar_t* readOnlyDacl = L"D:P(A;;KR;;;WD)";
inline constexpr const wchar_t* emptyDacl = L"D:P";

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!registryIsThrowaway()) GTEST_SKIP() << "needs the throwaway registry of the test prefix";
        resetRegistry();
    }
    // Emptied again after each test: keys that only the native calls can
    // delete (a name of 256 characters, a lone surrogate) must not outlive
    // it into the runners that share the prefix and seed it with reg.exe.
    void TearDown() override
    {
        if (registryIsThrowaway()) resetRegistry();
    }
};

} // namespace testreg
