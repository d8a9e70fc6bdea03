// Both Windows builds run their tests under wine64: the x86_64 build as a
// 64-bit process, the i686 build as a 32-bit process through WoW64. These
// tests make sure each build really runs as what it was built for, so that a
// run of the wrong executables, or a prefix without its 32-bit half, cannot
// pass for the other build.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "testRegistry.h"

using namespace testreg;

namespace {

// The processor of the build's toolchain (CMAKE_SYSTEM_PROCESSOR).
const std::string targetProcessor = VARNOLET_TARGET_PROCESSOR;

bool isWow64Process()
{
    BOOL wow64 = FALSE;
    EXPECT_TRUE(IsWow64Process(GetCurrentProcess(), &wow64));
    return wow64 != FALSE;
}

// Whether HKLM\path exists in the given registry view.
bool keyExistsInView(const std::wstring& path, REGSAM view)
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

class RegistryViewTest : public RegistryTest {};

} // namespace

TEST(BitnessTest, RunsAsTheProcessorItWasBuiltFor)
{
    SYSTEM_INFO native{};
    GetNativeSystemInfo(&native);
    EXPECT_EQ(native.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64) << "the tests run under wine64";

    if (targetProcessor == "i686") {
        EXPECT_EQ(sizeof(void*), 4u);
        EXPECT_TRUE(isWow64Process()) << "a 32-bit process on a 64-bit system runs through WoW64";
    } else {
        ASSERT_EQ(targetProcessor, "x86_64");
        EXPECT_EQ(sizeof(void*), 8u);
        EXPECT_FALSE(isWow64Process());
    }
}

// The test fixtures seed the machine's 64-bit view in both builds, where the
// entries without WOW6432Node live; the 32-bit view must not see them.
TEST_F(RegistryViewTest, FixturesSeedTheMachines64BitViewInBothBuilds)
{
    addEntry(L"SeededView", L"Seeded View", L"u.exe");
    const std::wstring plain = entryPath(L"SeededView");
    const std::wstring redirected =
        L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\SeededView";

    EXPECT_TRUE(keyExistsInView(plain, KEY_WOW64_64KEY));
    EXPECT_FALSE(keyExistsInView(plain, KEY_WOW64_32KEY));
    EXPECT_FALSE(keyExistsInView(redirected, KEY_WOW64_64KEY));
}
