#include "registry/registryWatch.h"

#include "testRegistry.h"

using namespace testreg;

namespace {

// True when the event is signalled within the time; a generous one, since
// the notice crosses to the registry server and back.
bool signalledWithin(HANDLE event, DWORD milliseconds)
{
    return WaitForSingleObject(event, milliseconds) == WAIT_OBJECT_0;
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
        EXPECT_FALSE(signalledWithin(watch.event(), 0));
        c.change();
        EXPECT_TRUE(signalledWithin(watch.event(), 30000));
        EXPECT_FALSE(signalledWithin(watch.event(), 0)); // auto-reset: one wake per change
    }
}

TEST_F(RegistryWatchTest, AMissingKeyCannotBeArmed)
{
    RegistryWatch watch(HKEY_LOCAL_MACHINE, std::wstring(uninstallPath) + L"\\NoSuchEntry");
    EXPECT_FALSE(watch.arm());
    EXPECT_NE(watch.event(), nullptr);
}
