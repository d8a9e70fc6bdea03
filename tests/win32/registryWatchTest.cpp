#include "registry/registryWatch.h"

#include "testRegistry.h"

using namespace testreg;

namespace {

// True when one of the watch's events is signalled within the time; a
// generous one, since the notice crosses to the registry server and back.
bool signalledWithin(const RegistryWatch& watch, DWORD milliseconds)
{
    const auto& events = watch.events();
    const DWORD woken = WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), FALSE, milliseconds);
    return woken < WAIT_OBJECT_0 + events.size();
}

class RegistryWatchTest : public RegistryTest {};

} // namespace

// Each kind of change anywhere below the watched key fires the event once;
// it fires again only after being armed again.
TEST_F(RegistryWatchTest, FiresOnceForEachArmedChangeInTheSubtree)
{
    addEntry(L"Watched", L"Watched tool", L"w.exe");
    RegistryWatch watch(HKEY_LOCAL_MACHINE, uninstallPath);
    const struct {
        const char* what;
        void (*change)();
    } changes[] = {
        {"key added", [] { addEntry(L"Added", L"Added tool", L"a.exe"); }},
        {"value changed", [] { setString(entryPath(L"Watched"), L"DisplayName", L"Renamed tool"); }},
        {"subkey value added", [] { setDword(entryPath(L"Watched") + L"\\Deep", L"Level", 2); }},
        {"key removed", [] { RegDeleteKeyExW(HKEY_LOCAL_MACHINE, entryPath(L"Added").c_str(), KEY_WOW64_64KEY, 0); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(watch.arm());
        EXPECT_FALSE(signalledWithin(watch, 0));
        c.change();
        EXPECT_TRUE(signalledWithin(watch, 30000));
        EXPECT_FALSE(signalledWithin(watch, 0)); // auto-reset: one wake per change
    }
}

// A key missing when first armed is watched through its nearest existing
// parent: its creation (with a parent between them missing too) fires, and
// from then on the key itself is watched. A watched key deleted fires, even
// when it was armed again after its subkeys went and before it did, and so
// do its creation again and any change in it after that.
TEST_F(RegistryWatchTest, AKeyMissingOrDeletedAndMadeAgainIsStillWatched)
{
    const std::wstring parent = std::wstring(uninstallPath) + L"\\Watched parent";
    const std::wstring path = parent + L"\\Between\\Watched";
    RegistryWatch watch(HKEY_LOCAL_MACHINE, path);
    ASSERT_TRUE(watch.arm());
    EXPECT_FALSE(watch.watchingKey());
    RegCloseKey(createKey(parent + L"\\Elsewhere\\Deep")); // beside it: told, but no key yet
    EXPECT_TRUE(signalledWithin(watch, 30000));
    ASSERT_TRUE(watch.arm());
    EXPECT_FALSE(watch.watchingKey());
    RegCloseKey(createKey(path)); // the key and the parent between, made at once
    EXPECT_TRUE(signalledWithin(watch, 30000));
    ASSERT_TRUE(watch.arm());
    EXPECT_TRUE(watch.watchingKey());
    const struct {
        const char* what;
        void (*change)(const std::wstring& path);
    } changes[] = {
        {"a value set in it", [](const std::wstring& key) { setString(key + L"\\App", L"DisplayName", L"App"); }},
        {"deleted", [](const std::wstring& key) { deleteTree(key); }},
        {"made again, then its value", [](const std::wstring& key) { setString(key + L"\\App", L"DisplayName", L"App"); }},
        {"its subkey deleted", [](const std::wstring& key) { deleteTree(key + L"\\App"); }},
        {"itself deleted", [](const std::wstring& key) { deleteTree(key); }},
        {"made again", [](const std::wstring& key) { RegCloseKey(createKey(key)); }},
        {"a value set in it once made again",
         [](const std::wstring& key) { setString(key + L"\\App", L"DisplayName", L"App again"); }},
        {"deleted with its parents",
         [](const std::wstring& key) { deleteTree(key.substr(0, key.rfind(L'\\', key.rfind(L'\\') - 1))); }},
        {"made again with them", [](const std::wstring& key) { setString(key + L"\\App", L"DisplayName", L"App"); }},
        {"a value set in it made so", [](const std::wstring& key) { setDword(key + L"\\App", L"Level", 3); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        c.change(path);
        EXPECT_TRUE(signalledWithin(watch, 30000));
        EXPECT_TRUE(watch.arm());
        EXPECT_EQ(watch.watchingKey(), keyExists(path));
    }
    deleteTree(parent);
}

TEST_F(RegistryWatchTest, AKeyWithNoParentThatOpensCannotBeArmed)
{
    RegistryWatch watch(reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x12345678)), L"Software\\Nowhere");
    EXPECT_FALSE(watch.arm());
    for (HANDLE event : watch.events()) EXPECT_NE(event, nullptr);
}

