/*
 * Seeds, inspects and empties registry keys for tests through the Win32 calls, and through ntdll's
 * native calls where a key name must be taken by its length. Functions that take a Place open its
 * root key in its view; the shorter forms work on the machine's 64-bit view. createKey and
 * createKeyAt hand an open key to the caller, who closes it. resetRegistry deletes whatever lies
 * below the Uninstall and Products keys, so registryIsThrowaway must have answered yes first. A
 * failed value write is recorded as a gtest failure, a failed read answers false, REG_NONE or an
 * empty text.
 */
#include "testRegistry.h"

#include <sddl.h>
#include <winternl.h>

#include <cstdlib>

namespace testreg {

namespace {

// The native registry calls, which take counted names.
struct KeyBasicInformation {
    // The fields lie in the order and sizes that NtEnumerateKey writes, so none may be moved or
    // dropped, although only nameLength and name are read.
    LARGE_INTEGER lastWriteTime;
    ULONG titleIndex;
    // In bytes, not characters: a name of 3 characters gives 6.
    ULONG nameLength;
    // The first character of a name that runs on into the rest of the buffer. No NUL ends it, so
    // nameLength alone tells where it stops.
    WCHAR name[1];
};
using NtCreateKeyCall = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, ULONG, PUNICODE_STRING, ULONG,
                                         PULONG);
using NtOpenKeyCall = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES);
using NtEnumerateKeyCall = NTSTATUS(NTAPI*)(HANDLE, ULONG, int, PVOID, ULONG, PULONG);
using NtDeleteKeyCall = NTSTATUS(NTAPI*)(HANDLE);
using NtSetValueKeyCall = NTSTATUS(NTAPI*)(HANDLE, PUNICODE_STRING, ULONG, ULONG, PVOID, ULONG);

// Looks the function up by its name at run time. Call must match the real signature, since the
// cast checks nothing, and ntdll must export the name, since callers use the result without a null
// check.
template <class Call> Call native(const char* name)
{
    return reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), name)));
}

// Borrows the text's characters instead of copying them, so the string must outlive the result.
// The length is in bytes in a USHORT, which limits a name to 32767 characters; NULs inside it
// count like any other character.
UNICODE_STRING counted(const std::wstring& text)
{
    UNICODE_STRING result;
    result.Length = result.MaximumLength = static_cast<USHORT>(text.size() * sizeof(wchar_t));
    result.Buffer = const_cast<wchar_t*>(text.data());
    return result;
}

// Opens (or creates) parent\name, the name taken exactly; null when it fails.
HANDLE nativeKey(HKEY parent, const std::wstring& name, bool create)
{
    // A named local, because the attributes keep only its address and the call below reads it from
    // there.
    UNICODE_STRING unicodeName = counted(name);
    OBJECT_ATTRIBUTES attributes;
    // The parent handle as root makes the name relative to it, and the flag gives the same
    // case-blind match as the Win32 calls.
    InitializeObjectAttributes(&attributes, &unicodeName, OBJ_CASE_INSENSITIVE, parent, nullptr);
    HANDLE key = nullptr;
    // NtCreateKey also opens a key that exists already, so create means open or create.
    const NTSTATUS status = create ? native<NtCreateKeyCall>("NtCreateKey")(&key, KEY_ALL_ACCESS, &attributes, 0,
                                                                           nullptr, 0, nullptr)
                                   : native<NtOpenKeyCall>("NtOpenKey")(&key, KEY_ALL_ACCESS, &attributes);
    return status == 0 ? key : nullptr;
}

// Deletes an open key's subkeys of any name, then the key itself.
void deleteNativeTree(HANDLE key)
{
    // Holds the 16 bytes of fixed fields and a name of up to 2040 characters.
    std::vector<std::uint8_t> buffer(4096);
    // A subkey that cannot be opened (a program of an earlier test may be
    // deleting it right now) is passed over, not taken for the end.
    for (ULONG index = 0;;) {
        ULONG size = 0;
        // The index stays put after a deletion because the later subkeys move down. With subkeys
        // A, B and C, of which B cannot be opened, A is deleted at index 0, B then stands at 0 and
        // raises the index to 1, C is deleted at 1, and the next call fails and ends the loop.
        if (native<NtEnumerateKeyCall>("NtEnumerateKey")(key, index, 0 /* KeyBasicInformation */, buffer.data(),
                                                          static_cast<ULONG>(buffer.size()), &size) != 0)
            break;
        const auto* info = reinterpret_cast<const KeyBasicInformation*>(buffer.data());
        const std::wstring name(info->name, info->nameLength / sizeof(wchar_t));
        HANDLE child = nativeKey(static_cast<HKEY>(key), name, false);
        if (!child) {
            ++index;
            continue;
        }
        // The recursion closes the child's handle too, so it must not be used after this.
        deleteNativeTree(child);
    }
    // The registry deletes only a key without subkeys, which is why the children go first. If one
    // was passed over, this call fails and the key stays.
    native<NtDeleteKeyCall>("NtDeleteKey")(key);
    CloseHandle(key);
}

} // namespace

const wchar_t* const uninstallPath = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const wchar_t* const productsPath =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\S-1-5-18\\Products";

bool registryIsThrowaway()
{
    // Anything but exactly 1, an unset variable included, answers no, and RegistryTest then skips
    // instead of emptying the registry.
    const char* flag = std::getenv("VARNOLET_THROWAWAY_REGISTRY");
    return flag != nullptr && std::string(flag) == "1";
}

std::wstring wide(const std::string& utf8)
{
    // The conversion call treats a length of 0 as an error, so empty text is answered here.
    if (utf8.empty()) return {};
    // With an explicit length the count includes no terminating NUL, so the result is exactly n
    // characters long.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring result(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), result.data(), n);
    return result;
}

// Deletes the key whatever names its subkeys have (the Win32 tree deletion
// stops at a name longer than 255 characters or holding a NUL), and creates
// it again, empty.
static void emptyKey(const Place& place, const std::wstring& path)
{
    HKEY key;
    // A missing key is simply created below. The handle passes to deleteNativeTree, which closes
    // it, so this branch has no RegCloseKey.
    if (RegOpenKeyExW(place.root, path.c_str(), 0, KEY_ALL_ACCESS | place.view, &key) == ERROR_SUCCESS)
        deleteNativeTree(key);
    RegCloseKey(createKeyAt(place, path));
}

void resetRegistry()
{
    // On 64-bit Windows this covers three keys: the machine's two views and the user's own.
    for (const Place& place : places()) emptyKey(place, place.uninstall);
    emptyKey(machine64, productsPath);
    emptyKey(machine64, userProductsPath());
}

HKEY createKeyAt(const Place& place, const std::wstring& path)
{
    // Stays null when the creation fails, so the caller then gets a null handle along with the
    // recorded failure.
    HKEY key = nullptr;
    const LONG result = RegCreateKeyExW(place.root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                        KEY_ALL_ACCESS | place.view, nullptr, &key, nullptr);
    // An ASSERT macro would not compile here, as it returns without a value.
    EXPECT_EQ(result, ERROR_SUCCESS) << "creating a test key";
    return key;
}

HKEY createKey(const std::wstring& path)
{
    return createKeyAt(machine64, path);
}

std::vector<Place> places()
{
    std::vector<Place> all{machine64};
    BOOL wow64 = FALSE;
    // A 64-bit build always has both views; a 32-bit one has them only when it runs under WOW64.
    if (sizeof(void*) == 8 || (IsWow64Process(GetCurrentProcess(), &wow64) && wow64)) all.push_back(machine32);
    all.push_back(currentUser);
    return all;
}

std::wstring userProductsPath()
{
    // Worked out at the first call and kept for the life of the process.
    static const std::wstring path = [] {
        HANDLE token = nullptr;
        std::wstring sid;
        if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
            // The call puts the SID into this same buffer, behind the TOKEN_USER that points to
            // it, so the buffer must live until the text is made. A SID takes at most 68 bytes, so
            // 512 are enough.
            std::vector<std::uint8_t> user(512);
            DWORD size = 0;
            wchar_t* text = nullptr;
            if (GetTokenInformation(token, TokenUser, user.data(), static_cast<DWORD>(user.size()), &size) &&
                ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &text)) {
                sid = text;
                LocalFree(text);
            }
            CloseHandle(token);
        }
        EXPECT_FALSE(sid.empty()) << "the test process's user SID";
        return L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\" + sid + L"\\Products";
    }();
    return path;
}

std::wstring Place::entryPath(const std::wstring& keyName) const
{
    return std::wstring(uninstall) + L"\\" + keyName;
}

void addEntryAt(const Place& place, const std::wstring& keyName, const std::wstring& displayName,
                const std::wstring& uninstall)
{
    HKEY key = createKeyAt(place, place.entryPath(keyName));
    // The braced list needs elements of one type: both literals decay to const wchar_t*, so the
    // two pairs match although the names differ in length.
    for (const auto& [name, text] : {std::pair{L"DisplayName", displayName}, std::pair{L"UninstallString", uninstall}}) {
        if (text.empty()) continue;
        // The size is in bytes and includes the terminating NUL: "abc" gives (3 + 1) * 2 = 8.
        EXPECT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }
    RegCloseKey(key);
}

void createKeyNamed(const std::wstring& parentPath, const std::wstring& name)
{
    HKEY parent = createKey(parentPath);
    HANDLE key = nativeKey(parent, name, true);
    EXPECT_NE(key, nullptr) << "creating a test key by its exact name";
    if (key) CloseHandle(key);
    RegCloseKey(parent);
}

void setStringNamed(const std::wstring& parentPath, const std::wstring& name, const wchar_t* valueName,
                    const std::wstring& text)
{
    HKEY parent = createKey(parentPath);
    HANDLE key = nativeKey(parent, name, true);
    ASSERT_NE(key, nullptr);
    // A named string, because counted only borrows its characters and they must last until the
    // call returns.
    const std::wstring value = valueName;
    UNICODE_STRING unicodeValue = counted(value);
    EXPECT_EQ(native<NtSetValueKeyCall>("NtSetValueKey")(key, &unicodeValue, 0, REG_SZ,
                                                         const_cast<wchar_t*>(text.c_str()),
                                                         static_cast<ULONG>((text.size() + 1) * sizeof(wchar_t))),
              0);
    CloseHandle(key);
    RegCloseKey(parent);
}

bool keyExistsNamed(const std::wstring& parentPath, const std::wstring& name)
{
    HKEY parent;
    // Opened, not created, so that asking does not bring the parent into being.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, parentPath.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &parent) != ERROR_SUCCESS)
        return false;
    HANDLE key = nativeKey(parent, name, false);
    RegCloseKey(parent);
    if (key) CloseHandle(key);
    return key != nullptr;
}

void setBytes(const std::wstring& path, const wchar_t* name, DWORD type, const std::vector<std::uint8_t>& bytes)
{
    HKEY key = createKey(path);
    // The bytes go in as given, without an added NUL or a check against the type, so a test can
    // store malformed values.
    EXPECT_EQ(RegSetValueExW(key, name, 0, type, bytes.data(), static_cast<DWORD>(bytes.size())), ERROR_SUCCESS);
    RegCloseKey(key);
}

void setString(const std::wstring& path, const wchar_t* name, const std::wstring& text, DWORD type)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.c_str());
    setBytes(path, name, type, std::vector<std::uint8_t>(bytes, bytes + (text.size() + 1) * sizeof(wchar_t)));
}

void setDword(const std::wstring& path, const wchar_t* name, std::uint32_t value)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    // The bytes in memory order, which on Windows is the little-endian order of a REG_DWORD: 1 is
    // stored as 01 00 00 00.
    setBytes(path, name, REG_DWORD, std::vector<std::uint8_t>(bytes, bytes + 4));
}

bool keyExistsAt(const Place& place, const std::wstring& path)
{
    HKEY key;
    if (RegOpenKeyExW(place.root, path.c_str(), 0, KEY_QUERY_VALUE | place.view, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

void deleteTree(const std::wstring& path)
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return;
    // With a null subkey this deletes what the open key holds but not the key itself, which the
    // last call removes by its path.
    RegDeleteTreeW(key, nullptr);
    RegCloseKey(key);
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), KEY_WOW64_64KEY, 0);
}

bool keyExists(const std::wstring& path)
{
    return keyExistsAt(machine64, path);
}

// One RegGetValueW on the key opened in the place's view; ERROR_FILE_NOT_FOUND
// when the key is missing.
static LONG getValue(const Place& place, const std::wstring& path, const wchar_t* name, DWORD flags, DWORD* type,
                     void* data, DWORD* size)
{
    HKEY key;
    LONG status = RegOpenKeyExW(place.root, path.c_str(), 0, KEY_QUERY_VALUE | place.view, &key);
    if (status != ERROR_SUCCESS) return status;
    status = RegGetValueW(key, nullptr, name, flags, type, data, size);
    RegCloseKey(key);
    return status;
}

bool valueExists(const std::wstring& path, const wchar_t* name)
{
    return getValue(machine64, path, name, RRF_RT_ANY | RRF_NOEXPAND, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

DWORD valueType(const std::wstring& path, const wchar_t* name)
{
    // What a missing value answers, so it cannot be told from one stored with the type REG_NONE.
    DWORD type = REG_NONE;
    getValue(machine64, path, name, RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr, nullptr);
    return type;
}

std::wstring readStringAt(const Place& place, const std::wstring& path, const wchar_t* name)
{
    // Zeroed, so that a missing key or value reads as an empty string. One character is held back
    // from the size as a closing NUL.
    wchar_t buffer[1024] = {};
    DWORD size = sizeof buffer - sizeof(wchar_t);
    // Environment variables in a REG_EXPAND_SZ stay as stored, so a test compares the raw text.
    getValue(place, path, name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, buffer, &size);
    return buffer;
}

std::wstring readString(const std::wstring& path, const wchar_t* name)
{
    return readStringAt(machine64, path, name);
}

std::wstring entryPath(const std::wstring& keyName)
{
    return std::wstring(uninstallPath) + L"\\" + keyName;
}

std::wstring machinePathAsShown(const std::wstring& path)
{
    // The fixtures work in the 64-bit view, which needs no WOW6432Node.
    return L"HKEY_LOCAL_MACHINE\\" + path;
}

std::wstring productPath(const std::wstring& packedCode)
{
    return std::wstring(productsPath) + L"\\" + packedCode + L"\\InstallProperties";
}

void addEntry(const std::wstring& keyName, const std::wstring& displayName, const std::wstring& uninstall,
              const std::wstring& quietUninstall)
{
    const std::wstring path = entryPath(keyName);
    // Creates the key even when all texts are empty; an entry that exists already keeps its other
    // values.
    RegCloseKey(createKey(path));
    if (!displayName.empty()) setString(path, L"DisplayName", displayName);
    if (!uninstall.empty()) setString(path, L"UninstallString", uninstall);
    if (!quietUninstall.empty()) setString(path, L"QuietUninstallString", quietUninstall);
}

ScopedDacl::ScopedDacl(const std::wstring& path, const wchar_t* sddl)
{
    // Access is checked when a key is opened, so this handle can still put the old DACL back after
    // the new one refuses everyone. key_ stays null when the opening fails.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, READ_CONTROL | WRITE_DAC | KEY_WOW64_64KEY, &key_),
              ERROR_SUCCESS);
    DWORD size = 0;
    // Without a buffer the call fails but reports the size needed.
    RegGetKeySecurity(key_, DACL_SECURITY_INFORMATION, nullptr, &size);
    original_.resize(size);
    EXPECT_EQ(RegGetKeySecurity(key_, DACL_SECURITY_INFORMATION, original_.data(), &size), ERROR_SUCCESS);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr));
    EXPECT_EQ(RegSetKeySecurity(key_, DACL_SECURITY_INFORMATION, descriptor), ERROR_SUCCESS);
    LocalFree(descriptor);
}

ScopedDacl::~ScopedDacl()
{
    if (key_ == nullptr) return;
    RegSetKeySecurity(key_, DACL_SECURITY_INFORMATION, original_.data());
    RegCloseKey(key_);
}

} // namespace testreg
